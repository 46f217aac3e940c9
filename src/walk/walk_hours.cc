/*
 * Makes each day's name texts once, then walks stretches of hours against that list, which the
 * run's thread and the worker threads share while each brings its own lookup, lines and sums.
 */
#include "walk/walk_hours.h"

#include "core/calendar.h"
#include "core/date_text.h"

namespace rwpm {

std::vector<WalkDay> WalkDays(double datumZeitstart, int32_t AnzahlTage) {
  std::vector<WalkDay> days;
  double datumZeitcalc = datumZeitstart;
  for (int32_t iTag = AnzahlTage; iTag >= 1; --iTag) {
    WalkDay day;
    day.s_Jahr = YearText(YearOf(datumZeitcalc));
    day.s_Monat = TwoDigits(MonthOf(datumZeitcalc));
    // "16" for 2016, "9" for 999, nothing below 100.
    day.name_year = day.s_Jahr.size() > 2 ? day.s_Jahr.substr(2, 2) : "";
    day.DateiName_1 =
        "raa01-rw_10000-" + day.name_year + day.s_Monat + TwoDigits(DayOf(datumZeitcalc));
    days.push_back(std::move(day));
    datumZeitcalc += 1.0;
  }
  return days;
}

bool WalkHours(const HourWalk& walk, HourStretch stretch, SumGrid& Summe) {
  for (size_t hour = stretch.first; hour < stretch.last; ++hour) {
    // A stopped walk leaves without CloseArchives, and Summe keeps the hours added so far.
    if (walk.stop != nullptr && walk.stop->load(std::memory_order_relaxed)) return false;
    // Hour 49 is hour 1 of days[2], so stretch.last must not exceed days.size() * 24.
    const WalkDay& day = walk.days[hour / 24];
    const int i_Stunde = static_cast<int>(hour % 24);
    const HourPlace place{walk.Pfad, day.s_Jahr, day.s_Monat, day.DateiName_1};
    const std::optional<FoundHour> found = walk.hours.Find(place, i_Stunde);
    if (!found) {
      walk.lines.Missing(MissingPath(place, i_Stunde));
      continue;
    }
    // Told before Add, so that a failure while adding follows its file's line.
    walk.lines.Found(found->line);
    walk.hours.Add(*found, Summe);
  }
  walk.hours.CloseArchives();
  return true;
}

}  // namespace rwpm
