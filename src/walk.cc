#include "walk.h"

#include <string>

#include "calendar.h"
#include "date_text.h"
#include "hours/hour_lookup.h"

namespace rwpm {

namespace {

// Prints the line of the hour's file and adds it, if there is one; false when there is none.
bool AddIfFound(const HourPlace& place, const std::string& name, HourLookup& hours, RunData& run,
                Console& con) {
  const std::optional<FoundHour> found = hours.Find(place, name);
  if (!found) return false;
  con.Line(Native{found->line});
  hours.Add(*found, run.Summe);
  return true;
}

}  // namespace

void RunWalk(RunData& run, Console& con) {
  run.Summe.Clear();
  double datumZeitcalc = run.datumZeitstart;
  if (run.AnzahlTage < 1) return;

  HourLookup hours;
  for (int32_t iTag = run.AnzahlTage; iTag >= 1; --iTag) {
    const std::string s_Jahr = YearText(YearOf(datumZeitcalc));
    const std::string s_Monat = TwoDigits(MonthOf(datumZeitcalc));
    const HourPlace place{run.Pfad, s_Jahr, s_Monat};
    const std::string DatenPfad = MonthFolder(place);
    // The year in the name is the year's text from its 3rd character on: "16" for 2016, "9" for
    // 999, nothing below 100.
    const std::string name_year = s_Jahr.size() > 2 ? s_Jahr.substr(2, 2) : "";
    std::string DateiName_1 = "raa01-rw_10000-" + name_year + s_Monat;
    const std::string s_Tag = TwoDigits(DayOf(datumZeitcalc));
    DateiName_1 += s_Tag;

    for (int i_Stunde = 0; i_Stunde < 24; ++i_Stunde) {
      const std::string s_Stunde = TwoDigits(i_Stunde);
      if (AddIfFound(place, DateiName_1 + s_Stunde + "50" + "-dwd---bin", hours, run, con)) continue;
      const std::string name_45 = DateiName_1 + s_Stunde + "45" + "-dwd---bin";
      if (AddIfFound(place, name_45, hours, run, con)) continue;
      const std::string DateiName = DatenPfad + name_45;
      con.Line("Fehler in: ", Native{DateiName});
    }
    datumZeitcalc += 1.0;
  }
}

}  // namespace rwpm
