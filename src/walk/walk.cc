#include "walk/walk.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hours/hour_lookup.h"
#include "platform/processors.h"
#include "walk/walk_ahead.h"
#include "walk/walk_hours.h"

namespace rwpm {

namespace {

// More threads than this gain little and cost each its readers' memory.
constexpr int kMostWorkers = 8;
constexpr size_t kKiB = 1024;
// What walking ahead may hold beyond what a run holds on its own (9.5 MB: the program, its sums
// and its own readers), so that a run stays within 64 MB on any number of processors.
constexpr size_t kAheadMemory = 53 * 1024 * kKiB;

// What the RW buffer holds more for the climatology's grid than for the product's.
constexpr size_t kRadklimBuffer = 352 * kKiB;

// What a thread keeps of the readers of a store from hour to hour, as measured with the real
// files: the RW buffer (1.6 MB; 1.9 MB for the climatology's hours, of its larger grid), the
// decompressors' buffers and states, an HDF5 hour's words (2.6 MB) and the library's own memory
// for a file.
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
      return 4352 * kKiB;
    case HourStore::kDayArchive:
      return 4864 * kKiB;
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

// The sums of a segment, an hour's or a month's: its 16-bit counters, as real sums of a segment
// never fold (SumGrid). Data whose cells sum to more than 3276.7 mm in a month make a month's sums
// fold, which takes another 3.2 MB a thread.
constexpr size_t kSums = SumGrid::kCells * sizeof(uint16_t);

// The segments of a period, and what the threads walking them ahead hold besides their sums.
struct WalkPlan {
  std::vector<WalkSegment> segments;
  size_t readers = 0;  // of the dearest store
  size_t shared = 0;   // of all threads
};

// The hours' lines on the console, and their count in the run's data.
class ConsoleLines final : public HourLines {
 public:
  ConsoleLines(Console& con, RunData& run) : con_(con), run_(run) {}
  void Found(const std::string& line) override {
    con_.Line(Native{line});
    ++run_.Gefunden;
  }
  void Missing(const std::string& DateiName) override {
    con_.Line("Fehler in: ", Native{DateiName});
    ++run_.Fehlend;
  }

 private:
  Console& con_;
  RunData& run_;
};

// Where the first hour of the day that has a file is kept; kNone for a day without any.
HourProbe DayStore(const HourPlace& place, const WalkDay& day) {
  for (int i_Stunde = 0; i_Stunde < 24; ++i_Stunde) {
    for (const char* minute : {"50", "45"}) {
      const HourProbe probe = ProbeStore(place, HourFileName(day, i_Stunde, minute));
      if (probe.store != HourStore::kNone) return probe;
    }
  }
  return {};
}

// The period cut into segments by where each day's hours are kept: days of plain files stay
// on the run's thread, read in order as the disk gives them best; the days of a month's archive
// are one segment, as the archive is read once from its start; a daily archive is one; a day of
// compressed or HDF5 files is an hour to a segment.
WalkPlan PlanSegments(const std::string& Pfad, const std::vector<WalkDay>& days) {
  WalkPlan plan;
  std::vector<WalkSegment>& segments = plan.segments;
  bool month_open = false;  // the last segment is a month's archive, that of the day before
  for (size_t d = 0; d < days.size(); ++d) {
    const WalkDay& day = days[d];
    const size_t first = d * 24;
    const HourPlace place{Pfad, day.s_Jahr, day.s_Monat};
    const HourProbe probe = DayStore(place, day);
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

}  // namespace

void RunWalk(RunData& run, Console& con, int workers) {
  run.Summe.Clear();
  run.Gefunden = run.Fehlend = 0;
  if (run.AnzahlTage < 1) return;
  const std::vector<WalkDay> days = WalkDays(run.datumZeitstart, run.AnzahlTage);
  if (workers == 0) workers = UsableProcessors();
  // One map between the grids of HDF5 hours for every thread, made with all of them.
  SharedGridMaps maps(std::min(workers, kMostWorkers));
  // Every thread's archives held to the files first opened by their names.
  SeenArchives seen;
  HourLookup hours(&maps, &seen);
  ConsoleLines lines(con, run);
  const WalkPlan plan = workers > 1 ? PlanSegments(run.Pfad, days) : WalkPlan{};
  const std::vector<WalkSegment>& segments = plan.segments;
  const bool ahead = std::any_of(segments.begin(), segments.end(),
                                 [](const WalkSegment& s) { return !s.on_main; });
  if (!ahead) {
    WalkHours(run.Pfad, days, 0, days.size() * 24, hours, run.Summe, lines);
    return;
  }
  // As many threads as memory allows, each with its readers and a segment's sums; what is left
  // holds the segments walked and not yet replayed.
  const size_t own = kAheadMemory - plan.shared;
  const auto fit = static_cast<int>(std::max<size_t>(1, own / (plan.readers + kSums)));
  workers = std::min({workers, kMostWorkers, fit});
  const size_t left = own - std::min(own, plan.readers * static_cast<size_t>(workers));
  WalkAhead walk_ahead(run.Pfad, days, segments, workers, left / kSums, maps, seen);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].on_main) {
      WalkHours(run.Pfad, days, segments[i].first, segments[i].last, hours, run.Summe, lines);
    } else {
      walk_ahead.Replay(i, hours, run.Summe, lines);
    }
  }
}

}  // namespace rwpm
