#include "walk/walk_hours.h"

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

bool WalkHours(const HourWalk& walk, HourStretch stretch, SumGrid& Summe) {
  for (size_t hour = stretch.first; hour < stretch.last; ++hour) {
    if (walk.stop != nullptr && walk.stop->load(std::memory_order_relaxed)) return false;
    const int i_Stunde = static_cast<int>(hour % 24);
    const HourPlace place{walk.Pfad, walk.days[hour / 24]};
    const std::optional<FoundHour> found = walk.hours.Find(place, i_Stunde);
    if (!found) {
      walk.lines.Missing(MissingPath(place, i_Stunde));
      continue;
    }
    walk.lines.Found(found->line);
    walk.hours.Add(*found, Summe);
  }
  walk.hours.CloseArchives();
  return true;
}

}  // namespace rwpm
