#include "walk/walk_plan.h"

#include <algorithm>

#include "hours/hour_lookup.h"
#include "hours/hour_stores.h"

namespace rwpm {

namespace {

// Where the first hour of the day that has a file is kept; kNone for a day without any.
HourProbe DayStore(const FileSystem& files, const HourPlace& place, SeenArchives& seen) {
  for (int i_Stunde = 0; i_Stunde < 24; ++i_Stunde) {
    const HourProbe probe = ProbeStore(files, place, i_Stunde, &seen);
    if (probe.store != HourStore::kNone) return probe;
  }
  return {};
}

// The day from hour `first` on added to the last segment when it `joins` it, else a segment of
// its own.
void AddDay(std::vector<WalkSegment>& segments, size_t first, bool joins, bool on_main) {
  if (joins) {
    segments.back().hours.last = first + 24;
  } else {
    segments.push_back(WalkSegment{{first, first + 24}, on_main});
  }
}

}  // namespace

WalkPlan PlanSegments(const FileSystem& files, const std::string& Pfad,
                      const std::vector<PeriodDay>& days, SeenArchives* run_seen) {
  WalkPlan plan;
  std::vector<WalkSegment>& segments = plan.segments;
  bool month_open = false;  // the last segment is a month's archive, that of the day before
  // The months' tars of daily archives, each read for its days once.
  SeenArchives own_seen;
  SeenArchives& seen = run_seen != nullptr ? *run_seen : own_seen;
  for (size_t d = 0; d < days.size(); ++d) {
    const PeriodDay& day = days[d];
    const size_t first = d * 24;
    const HourProbe probe = DayStore(files, {Pfad, day}, seen);
    const StoreNeeds& needs = NeedsOf(probe.store);
    const bool same_month =
        month_open && days[d - 1].month == day.month && days[d - 1].year == day.year;
    month_open = needs.cut == StoreCut::kMonth;
    plan.readers = std::max(plan.readers, ReadersMemory(probe));
    plan.shared = std::max(plan.shared, needs.shared);
    plan.most_workers = std::min(plan.most_workers, needs.most_workers);
    plan.bzip2 = plan.bzip2 || needs.bzip2;
    // A segment of more than an hour may hold sums that fold.
    plan.may_fold = plan.may_fold || needs.cut == StoreCut::kMonth || needs.cut == StoreCut::kDay;
    switch (needs.cut) {
      case StoreCut::kOnMain:
        AddDay(segments, first, !segments.empty() && segments.back().on_main, true);
        break;
      case StoreCut::kMonth:
        AddDay(segments, first, same_month, false);
        break;
      case StoreCut::kDay:
        AddDay(segments, first, false, false);
        break;
      case StoreCut::kHourly:
        for (size_t h = first; h < first + 24; ++h) {
          segments.push_back(WalkSegment{{h, h + 1}, false});
        }
        break;
    }
  }
  return plan;
}

AheadFit FitAhead(const WalkPlan& plan, int workers) {
  const size_t own = kAheadMemory - plan.shared - (plan.may_fold ? kFoldApart : 0) -
                     (plan.pieces ? kSums : 0);
  const auto fit = static_cast<int>(std::max<size_t>(1, own / (plan.readers + kSums)));
  AheadFit ahead;
  ahead.workers = std::min({workers, plan.most_workers, fit});
  const size_t left = own - std::min(own, plan.readers * static_cast<size_t>(ahead.workers));
  ahead.most_ahead = left / kSums;
  return ahead;
}

}  // namespace rwpm
