#include "walk/walk.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "hours/hour_lookup.h"
#include "platform/processors.h"
#include "walk/walk_ahead.h"
#include "walk/walk_hours.h"
#include "walk/walk_plan.h"

namespace rwpm {

namespace {

// The hours' lines on the console.
class ConsoleLines final : public HourLines {
 public:
  explicit ConsoleLines(Console& con) : con_(con) {}
  void Found(const std::string& line) override { con_.Line(Native{line}); }
  void Missing(const std::string& DateiName) override {
    con_.Line("Fehler in: ", Native{DateiName});
  }

 private:
  Console& con_;
};

// The count of the hours told, each told on to `next` first.
class CountedLines final : public HourLines {
 public:
  explicit CountedLines(HourLines& next) : next_(next) {}
  void Found(const std::string& line) override {
    next_.Found(line);
    ++counts_.Gefunden;
  }
  void Missing(const std::string& DateiName) override {
    next_.Missing(DateiName);
    ++counts_.Fehlend;
  }
  const HourCounts& Counts() const { return counts_; }

 private:
  HourLines& next_;
  HourCounts counts_;
};

// The ends of stretches told on to the results with the counts of the hours told before them.
class CountedEnds final : public StretchEnds {
 public:
  CountedEnds(StretchResults& results, const CountedLines& lines)
      : results_(results), lines_(lines) {}
  bool EndsAt(size_t hour) const override { return results_.EndsAt(hour); }
  void Walked(size_t hour, SumGrid& Summe) override {
    results_.Walked(hour, Summe, lines_.Counts());
  }
  void Checked(size_t hour) override { results_.Checked(hour); }

 private:
  StretchResults& results_;
  const CountedLines& lines_;
};

// Whether a stretch ends inside one of the segments walked ahead, before its last hour.
bool EndsInsideAhead(const std::vector<WalkSegment>& segments, const StretchEnds& ends) {
  for (const WalkSegment& segment : segments) {
    if (segment.on_main) continue;
    for (size_t hour = segment.hours.first + 1; hour < segment.hours.last; ++hour) {
      if (ends.EndsAt(hour)) return true;
    }
  }
  return false;
}

}  // namespace

HourCounts RunWalk(const Period& period, const std::string& Pfad, SumGrid& Summe, Console& con,
                   const FileSystem& files, int workers, StretchResults* results) {
  Summe.Clear();
  if (period.AnzahlTage < 1) return {};
  const std::vector<PeriodDay> days = WalkDays(period.datumZeitstart, period.AnzahlTage);
  if (workers == 0) workers = UsableProcessors();
  // One map between the grids of HDF5 hours for every thread, made with all of them.
  SharedGridMaps maps(std::min(workers, kMostWorkers));
  // Every thread's archives held to the files first opened by their names.
  SeenArchives seen;
  HourLookup hours(files, &maps, &seen);
  ConsoleLines printed(con);
  CountedLines lines(printed);
  std::optional<CountedEnds> counted_ends;
  if (results != nullptr) counted_ends.emplace(*results, lines);
  StretchEnds* const ends = counted_ends ? &*counted_ends : nullptr;
  const HourWalk walk{Pfad, days, hours, lines, nullptr, ends};
  WalkPlan plan = workers > 1 ? PlanSegments(files, Pfad, days, &seen) : WalkPlan{};
  const std::vector<WalkSegment>& segments = plan.segments;
  const bool ahead = std::any_of(segments.begin(), segments.end(),
                                 [](const WalkSegment& s) { return !s.on_main; });
  if (!ahead) {
    WalkHours(walk, {0, days.size() * 24}, Summe);
    return lines.Counts();
  }
  plan.pieces = ends != nullptr && EndsInsideAhead(segments, *ends);
  const AheadFit fit = FitAhead(plan, workers);
  // The threads' memory is reckoned without bzip2 but for hours of their own: an archive so
  // compressed, or such a member where no hour of the plan is, is left to the run's thread.
  const LookupRoom room{plan.bzip2, false};
  WalkAhead walk_ahead(files, Pfad, days, segments, fit.workers, fit.most_ahead, maps, seen,
                       room, ends);
  for (size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].on_main) {
      WalkHours(walk, segments[i].hours, Summe);
    } else {
      walk_ahead.Replay(i, walk, Summe);
    }
  }
  return lines.Counts();
}

}  // namespace rwpm
