#include "walk/walk_plan.h"

#include <algorithm>

#include "hours/hour_lookup.h"

namespace rwpm {

namespace {

// A .gz hour is unpacked in a fraction of the time the run's thread takes to add its sums and
// print its line: more threads than a few only wait for it, their sums in flight costing memory
// traffic. A .bz2 hour takes long, and a thread that has walked one waits for room for the next
// while an older hour is still being walked: fewer threads, with more hours in flight each,
// wait less. The counts are measured (bench/notes.md).
int MostWorkers(HourStore store) {
  switch (store) {
    case HourStore::kGzipFile:
      return 8;
    case HourStore::kBzip2File:
      return 6;
    default:
      return kMostWorkers;
  }
}

// Where the first hour of the day that has a file is kept; kNone for a day without any.
HourProbe DayStore(const HourPlace& place) {
  for (int i_Stunde = 0; i_Stunde < 24; ++i_Stunde) {
    const HourProbe probe = ProbeStore(place, i_Stunde);
    if (probe.store != HourStore::kNone) return probe;
  }
  return {};
}

}  // namespace

WalkPlan PlanSegments(const std::string& Pfad, const std::vector<WalkDay>& days) {
  WalkPlan plan;
  std::vector<WalkSegment>& segments = plan.segments;
  bool month_open = false;  // the last segment is a month's archive, that of the day before
  for (size_t d = 0; d < days.size(); ++d) {
    const WalkDay& day = days[d];
    const size_t first = d * 24;
    const HourPlace place{Pfad, day.s_Jahr, day.s_Monat, day.DateiName_1};
    const HourProbe probe = DayStore(place);
    const HourStore store = probe.store;
    const bool same_month = month_open && days[d - 1].s_Monat == day.s_Monat &&
                            days[d - 1].s_Jahr == day.s_Jahr;
    month_open = store == HourStore::kMonthArchive;
    plan.readers = std::max(plan.readers, ReadersMemory(probe));
    plan.shared = std::max(plan.shared, SharedReadersMemory(store));
    plan.most_workers = std::min(plan.most_workers, MostWorkers(store));
    switch (store) {
      case HourStore::kNone:
      case HourStore::kPlainFile:
        if (!segments.empty() && segments.back().on_main) {
          segments.back().last = first + 24;
        } else {
          segments.push_back(WalkSegment{first, first + 24, true});
        }
        break;
      case HourStore::kMonthArchive:
        plan.may_fold = true;
        if (same_month) {
          segments.back().last = first + 24;
        } else {
          segments.push_back(WalkSegment{first, first + 24, false});
        }
        break;
      case HourStore::kDayArchive:
        plan.may_fold = true;
        segments.push_back(WalkSegment{first, first + 24, false});
        break;
      case HourStore::kGzipFile:
      case HourStore::kBzip2File:
      case HourStore::kHdf5File:
        for (size_t h = first; h < first + 24; ++h) {
          segments.push_back(WalkSegment{h, h + 1, false});
        }
        break;
    }
  }
  return plan;
}

AheadFit FitAhead(const WalkPlan& plan, int workers) {
  const size_t own = kAheadMemory - plan.shared - (plan.may_fold ? kFoldApart : 0);
  const auto fit = static_cast<int>(std::max<size_t>(1, own / (plan.readers + kSums)));
  AheadFit ahead;
  ahead.workers = std::min({workers, plan.most_workers, fit});
  const size_t left = own - std::min(own, plan.readers * static_cast<size_t>(ahead.workers));
  ahead.most_ahead = left / kSums;
  return ahead;
}

}  // namespace rwpm
