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

std::string HourFileName(const WalkDay& day, int i_Stunde, const char* minute) {
  return day.DateiName_1 + TwoDigits(i_Stunde) + minute + "-dwd---bin";
}

namespace {

// Tells the line of the hour's file and adds it, if there is one; false when there is none.
bool AddIfFound(const HourWalk& walk, const HourPlace& place, const std::string& name,
                SumGrid& Summe) {
  const std::optional<FoundHour> found = walk.hours.Find(place, name);
  if (!found) return false;
  walk.lines.Found(found->line);
  walk.hours.Add(*found, Summe);
  return true;
}

}  // namespace

bool WalkHours(const HourWalk& walk, HourStretch stretch, SumGrid& Summe) {
  for (size_t hour = stretch.first; hour < stretch.last; ++hour) {
    if (walk.stop != nullptr && walk.stop->load(std::memory_order_relaxed)) return false;
    const WalkDay& day = walk.days[hour / 24];
    const int i_Stunde = static_cast<int>(hour % 24);
    const HourPlace place{walk.Pfad, day.s_Jahr, day.s_Monat};
    if (AddIfFound(walk, place, HourFileName(day, i_Stunde, "50"), Summe)) continue;
    const std::string name_45 = HourFileName(day, i_Stunde, "45");
    if (AddIfFound(walk, place, name_45, Summe)) continue;
    walk.lines.Missing(MonthFolder(place) + name_45);
  }
  walk.hours.CloseArchives();
  return true;
}

}  // namespace rwpm
