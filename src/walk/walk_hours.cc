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
bool AddIfFound(const HourPlace& place, const std::string& name, HourLookup& hours,
                SumGrid& Summe, HourLines& lines) {
  const std::optional<FoundHour> found = hours.Find(place, name);
  if (!found) return false;
  lines.Found(found->line);
  hours.Add(*found, Summe);
  return true;
}

}  // namespace

bool WalkHours(const std::string& Pfad, const std::vector<WalkDay>& days, size_t first,
               size_t last, HourLookup& hours, SumGrid& Summe, HourLines& lines,
               const std::atomic<bool>* stop) {
  for (size_t hour = first; hour < last; ++hour) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    const WalkDay& day = days[hour / 24];
    const int i_Stunde = static_cast<int>(hour % 24);
    const HourPlace place{Pfad, day.s_Jahr, day.s_Monat};
    if (AddIfFound(place, HourFileName(day, i_Stunde, "50"), hours, Summe, lines)) continue;
    const std::string name_45 = HourFileName(day, i_Stunde, "45");
    if (AddIfFound(place, name_45, hours, Summe, lines)) continue;
    lines.Missing(MonthFolder(place) + name_45);
  }
  hours.CloseArchives();
  return true;
}

}  // namespace rwpm
