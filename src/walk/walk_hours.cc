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

bool WalkHours(const std::string& Pfad, const std::vector<WalkDay>& days, size_t first,
               size_t last, HourLookup& hours, SumGrid& Summe, HourLines& lines,
               const std::atomic<bool>* stop) {
  for (size_t hour = first; hour < last; ++hour) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    const WalkDay& day = days[hour / 24];
    const int i_Stunde = static_cast<int>(hour % 24);
    const HourPlace place{Pfad, day.s_Jahr, day.s_Monat, day.DateiName_1};
    const std::optional<FoundHour> found = hours.Find(place, i_Stunde);
    if (!found) {
      lines.Missing(MissingPath(place, i_Stunde));
      continue;
    }
    lines.Found(found->line);
    hours.Add(*found, Summe);
  }
  hours.CloseArchives();
  return true;
}

}  // namespace rwpm
