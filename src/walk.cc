#include "walk.h"

#include <string>

#include "calendar.h"
#include "date_text.h"
#include "platform/input_file.h"
#include "platform/paths.h"
#include "rw_file.h"

namespace rwpm {

namespace {

// Adds the file if it is there; false when it is not.
bool AddIfExists(const std::string& DateiName, RunData& run, Console& con, RwFileBuffer& buffer) {
  if (!FileExists(DateiName)) return false;
  AddRwFile(DateiName, run.Summe, con, buffer);
  return true;
}

}  // namespace

void RunWalk(RunData& run, Console& con) {
  run.Summe.Clear();
  double datumZeitcalc = run.datumZeitstart;
  if (run.AnzahlTage < 1) return;

  RwFileBuffer buffer;
  for (int32_t iTag = run.AnzahlTage; iTag >= 1; --iTag) {
    const std::string s_Jahr = YearText(YearOf(datumZeitcalc));
    const std::string s_Monat = TwoDigits(MonthOf(datumZeitcalc));
    // The separator after the year and after the month is the file system's own.
    const std::string DatenPfad =
        run.Pfad + s_Jahr + DirectorySeparator() + s_Monat + DirectorySeparator();
    // The year in the name is the year's text from its 3rd character on: "16" for 2016, "9" for
    // 999, nothing below 100.
    const std::string name_year = s_Jahr.size() > 2 ? s_Jahr.substr(2, 2) : "";
    std::string DateiName_1 = "raa01-rw_10000-" + name_year + s_Monat;
    const std::string s_Tag = TwoDigits(DayOf(datumZeitcalc));
    DateiName_1 += s_Tag;

    for (int i_Stunde = 0; i_Stunde < 24; ++i_Stunde) {
      const std::string s_Stunde = TwoDigits(i_Stunde);
      std::string DateiName = DatenPfad + DateiName_1 + s_Stunde + "50" + "-dwd---bin";
      if (AddIfExists(DateiName, run, con, buffer)) continue;
      DateiName = DatenPfad + DateiName_1 + s_Stunde + "45" + "-dwd---bin";
      if (AddIfExists(DateiName, run, con, buffer)) continue;
      con.Line("Fehler in: ", Native{DateiName});
    }
    datumZeitcalc += 1.0;
  }
}

}  // namespace rwpm
