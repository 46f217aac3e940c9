#include "walk/walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hours/hour_lookup.h"
#include "platform/processors.h"
#include "walk/walk_ahead.h"
#include "walk/walk_hours.h"
#include "walk/walk_plan.h"

namespace rwpm {

namespace {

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

}  // namespace

void RunWalk(RunData& run, Console& con, const FileSystem& files, int workers) {
  run.Summe.Clear();
  run.Gefunden = run.Fehlend = 0;
  if (run.AnzahlTage < 1) return;
  const std::vector<PeriodDay> days = WalkDays(run.datumZeitstart, run.AnzahlTage);
  if (workers == 0) workers = UsableProcessors();
  // One map between the grids of HDF5 hours for every thread, made with all of them.
  SharedGridMaps maps(std::min(workers, kMostWorkers));
  // Every thread's archives held to the files first opened by their names.
  SeenArchives seen;
  HourLookup hours(files, &maps, &seen);
  ConsoleLines lines(con, run);
  const HourWalk walk{run.Pfad, days, hours, lines, nullptr};
  const WalkPlan plan = workers > 1 ? PlanSegments(files, run.Pfad, days) : WalkPlan{};
  const std::vector<WalkSegment>& segments = plan.segments;
  const bool ahead = std::any_of(segments.begin(), segments.end(),
                                 [](const WalkSegment& s) { return !s.on_main; });
  if (!ahead) {
    WalkHours(walk, {0, days.size() * 24}, run.Summe);
    return;
  }
  const AheadFit fit = FitAhead(plan, workers);
  WalkAhead walk_ahead(files, run.Pfad, days, segments, fit.workers, fit.most_ahead, maps,
                       seen);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].on_main) {
      WalkHours(walk, segments[i].hours, run.Summe);
    } else {
      walk_ahead.Replay(i, walk, run.Summe);
    }
  }
}

}  // namespace rwpm
