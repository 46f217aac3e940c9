#include "walk/walk_plan.h"

#include <algorithm>

#include "hours/hour_lookup.h"

namespace rwpm {

namespace {

constexpr size_t kKiB = 1024;

// What the RW buffer holds more for the climatology's grid than for the product's.
constexpr size_t kRadklimBuffer = 352 * kKiB;

// What a thread keeps of the readers of a store from hour to hour, as measured with the real
// files: the RW buffer (1.6 MB; 1.9 MB for the climatology's hours, of its larger grid), the
// decompressors' buffers and states, an HDF5 hour's file and its band of inflated rows, and the
// library's own memory for a file.
size_t ReadersMemory(HourProbe probe) {
  const size_t radklim = probe.radklim ? kRadklimBuffer : 0;
  switch (probe.store) {
    case HourStore::kGzipFile:
      return 2048 * kKiB + radklim;
    case HourStore::kBzip2File:
      return 5120 * kKiB + radklim;
    case HourStore::kMonthArchive:
      return 1792 * kKiB + radklim;
    case HourStore::kHdf5File:
      return 1792 * kKiB;
    case HourStore::kDayArchive:
      return 2304 * kKiB;
    case HourStore::kNone:
    case HourStore::kPlainFile:
      break;
  }
  return 0;
}

// What the threads share: for HDF5 hours the map between the grids (3.2 MB) and the library's
// own state.
size_t SharedMemory(HourStore store) {
  const bool hdf5 = store == HourStore::kHdf5File || store == HourStore::kDayArchive;
  return hdf5 ? 6 * 1024 * kKiB : 0;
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
    plan.shared = std::max(plan.shared, SharedMemory(store));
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
        if (same_month) {
          segments.back().last = first + 24;
        } else {
          segments.push_back(WalkSegment{first, first + 24, false});
        }
        break;
      case HourStore::kDayArchive:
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
  const size_t own = kAheadMemory - plan.shared;
  const auto fit = static_cast<int>(std::max<size_t>(1, own / (plan.readers + kSums)));
  AheadFit ahead;
  ahead.workers = std::min({workers, kMostWorkers, fit});
  const size_t left = own - std::min(own, plan.readers * static_cast<size_t>(ahead.workers));
  ahead.most_ahead = left / kSums;
  return ahead;
}

}  // namespace rwpm
