#include "walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hours/hour_lookup.h"
#include "platform/processors.h"
#include "walk_ahead.h"
#include "walk_hours.h"

namespace rwpm {

namespace {

// More threads than this gain nothing measurable and cost each its readers' memory.
constexpr int kMostWorkers = 8;
// What the segments walked ahead may hold at once, in grids of one hour (1.6 MB each): with the
// threads' readers and the run's own sums, the run stays within 32 MB.
constexpr int kAheadBudget = 10;
// A segment of many hours folds its sums into 32-bit subtotals: three grids of one hour.
constexpr int kFoldedCost = 3;

class ConsoleLines final : public HourLines {
 public:
  explicit ConsoleLines(Console& con) : con_(con) {}
  void Found(const std::string& line) override { con_.Line(Native{line}); }
  void Missing(const std::string& DateiName) override { con_.Line("Fehler in: ", Native{DateiName}); }

 private:
  Console& con_;
};

// The period cut into segments by where each day's first hour is kept: days of plain files stay
// on the run's thread, read in order as the disk gives them best; the days of a month's archive
// are one segment, as the archive is read once from its start; a daily archive is one; a day of
// compressed or HDF5 files is an hour to a segment.
std::vector<WalkSegment> PlanSegments(const std::string& Pfad, const std::vector<WalkDay>& days) {
  std::vector<WalkSegment> segments;
  bool month_open = false;  // the last segment is a month's archive, that of the day before
  for (size_t d = 0; d < days.size(); ++d) {
    const WalkDay& day = days[d];
    const size_t first = d * 24;
    const HourPlace place{Pfad, day.s_Jahr, day.s_Monat};
    HourStore store = ProbeStore(place, HourFileName(day, 0, "50"));
    if (store == HourStore::kNone) store = ProbeStore(place, HourFileName(day, 0, "45"));
    const bool same_month = month_open && days[d - 1].s_Monat == day.s_Monat &&
                            days[d - 1].s_Jahr == day.s_Jahr;
    month_open = store == HourStore::kMonthArchive;
    switch (store) {
      case HourStore::kNone:
      case HourStore::kPlainFile:
        if (!segments.empty() && segments.back().on_main) {
          segments.back().last = first + 24;
        } else {
          segments.push_back(WalkSegment{first, first + 24, true, 0});
        }
        break;
      case HourStore::kMonthArchive:
        if (same_month) {
          segments.back().last = first + 24;
        } else {
          segments.push_back(WalkSegment{first, first + 24, false, kFoldedCost});
        }
        break;
      case HourStore::kDayArchive:
        segments.push_back(WalkSegment{first, first + 24, false, kFoldedCost});
        break;
      case HourStore::kOtherFile:
        for (size_t h = first; h < first + 24; ++h) segments.push_back(WalkSegment{h, h + 1, false, 1});
        break;
    }
  }
  return segments;
}

}  // namespace

void RunWalk(RunData& run, Console& con, int workers) {
  run.Summe.Clear();
  if (run.AnzahlTage < 1) return;
  const std::vector<WalkDay> days = WalkDays(run.datumZeitstart, run.AnzahlTage);
  HourLookup hours;
  ConsoleLines lines(con);
  if (workers == 0) workers = UsableProcessors();
  workers = std::min(workers, kMostWorkers);
  const std::vector<WalkSegment> segments =
      workers > 1 ? PlanSegments(run.Pfad, days) : std::vector<WalkSegment>{};
  const bool ahead = std::any_of(segments.begin(), segments.end(),
                                 [](const WalkSegment& s) { return !s.on_main; });
  if (!ahead) {
    WalkHours(run.Pfad, days, 0, days.size() * 24, hours, run.Summe, lines);
    return;
  }
  WalkAhead walk_ahead(run.Pfad, days, segments, workers, kAheadBudget);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].on_main) {
      WalkHours(run.Pfad, days, segments[i].first, segments[i].last, hours, run.Summe, lines);
    } else {
      walk_ahead.Replay(i, hours, run.Summe, lines);
    }
  }
}

}  // namespace rwpm
