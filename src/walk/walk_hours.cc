/*
 * Lists the period's days, then walks a stretch of their hours in order, adding each file found
 * into one sum grid. Ends of calendar stretches met on the way hand on the sums at once, but are
 * queued until the archives opened before them are checked. A stop returns early, leaving archives
 * unclosed and queued ends untold.
 */
#include "walk/walk_hours.h"

#include <cstddef>
#include <cstdint>

#include "core/calendar.h"

namespace rwpm {

std::vector<PeriodDay> WalkDays(double datumZeitstart, int32_t AnzahlTage) {
  std::vector<PeriodDay> days;
  double datumZeitcalc = datumZeitstart;
  for (int32_t iTag = AnzahlTage; iTag >= 1; --iTag) {
    days.push_back({YearOf(datumZeitcalc), MonthOf(datumZeitcalc), DayOf(datumZeitcalc)});
    datumZeitcalc += 1.0;
  }
  return days;
}

namespace {

// The ends of stretches walked inside a stretch of hours whose archives are not checked yet, each
// with the archives opened before it (HourLookup::ArchivesOpened).
class UncheckedEnds {
 public:
  explicit UncheckedEnds(const HourWalk& walk) : walk_(walk) {}

  // After the hour before `hour`, of a stretch of hours up to `last`.
  void After(size_t hour, size_t last, SumGrid& Summe) {
    if (walk_.ends == nullptr) return;
    // An end at `last` is left to WalkHours, which closes the archives before telling it.
    if (hour < last && walk_.ends->EndsAt(hour)) {
      walk_.ends->Walked(hour, Summe);
      ends_.push_back({hour, walk_.hours.ArchivesOpened()});
    }
    if (ends_.empty()) return;
    if (ends_.size() >= kMostUncheckedEnds) walk_.hours.CloseArchives();
    size_t checked = 0;
    // Ends are queued in hour order, so the scan stops at the first unchecked one. With 24, 48 and
    // 72 queued and the first two checked, a single Checked(48) covers both.
    while (checked < ends_.size() && walk_.hours.ArchivesChecked(ends_[checked].opened)) {
      ++checked;
    }
    if (checked == 0) return;
    const size_t through = ends_[checked - 1].hour;
    ends_.erase(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(checked));
    walk_.ends->Checked(through);
  }

 private:
  struct End {
    size_t hour;
    uint64_t opened;
  };
  const HourWalk& walk_;
  std::vector<End> ends_;
};

}  // namespace

bool WalkHours(const HourWalk& walk, HourStretch stretch, SumGrid& Summe) {
  UncheckedEnds unchecked(walk);
  for (size_t hour = stretch.first; hour < stretch.last; ++hour) {
    if (walk.stop != nullptr && walk.stop->load(std::memory_order_relaxed)) return false;
    const int i_Stunde = static_cast<int>(hour % 24);
    // Hour 50 is hour 2 of days[2].
    const HourPlace place{walk.Pfad, walk.days[hour / 24]};
    const std::optional<FoundHour> found = walk.hours.Find(place, i_Stunde);
    if (found) {
      // Told before the add, so a failure in Add comes after its hour's line.
      walk.lines.Found(found->line);
      walk.hours.Add(*found, Summe);
    } else {
      walk.lines.Missing(MissingPath(place, i_Stunde));
    }
    unchecked.After(hour + 1, stretch.last, Summe);
  }
  walk.hours.CloseArchives();
  if (walk.ends != nullptr) {
    if (walk.ends->EndsAt(stretch.last)) walk.ends->Walked(stretch.last, Summe);
    walk.ends->Checked(stretch.last);
  }
  return true;
}

}  // namespace rwpm
