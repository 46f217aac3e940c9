#include "dialogue.h"

#include <cmath>

#include "core/calendar.h"

namespace rwpm {

namespace {

double AskDate(Console& con) {
  con.Prompt("Jahr (JJJJ): ");
  const uint16_t Jahr = con.ReadNumber();
  con.Prompt("Monat  (MM): ");
  const uint16_t Monat = con.ReadNumber();
  con.Prompt("Tag    (TT): ");
  const uint16_t Tag = con.ReadNumber();
  return EncodeDate(Jahr, Monat, Tag);
}

}  // namespace

std::string DateToStr(double day_value, const RegionalSettings& region) {
  return region.FormatDate(DecodeDayValue(day_value));
}

std::string TimeToStr(double day_value, const RegionalSettings& region) {
  return region.FormatTime(DecodeDayValue(day_value));
}

RunRequest RunDialogue(Console& con, const RegionalSettings& region, double now) {
  const double datumZeit = now;
  const std::string date = DateToStr(datumZeit, region);
  const std::string time = TimeToStr(datumZeit, region);
  con.Line("KALVENTOR  ", Native{date}, "  ", Native{time});
  con.Line("Mittelwertbildung von 1h-RADOLAN RW binär Dateien");
  con.Line("Ausgabe in ASCII Format für ArcGIS Raster  (Version: 09.2016.1)");
  con.BlankLine();
  con.Line("Ab welchem Start-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  con.BlankLine();
  RunRequest run;
  Period& period = run.period;
  period.datumZeitstart = AskDate(con);
  con.BlankLine();
  con.Line("Bis zu welchem End-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  con.BlankLine();
  period.datumZeitende = AskDate(con);
  period.AnzahlTage = static_cast<int32_t>(std::trunc(period.datumZeitende) -
                                           std::trunc(period.datumZeitstart));

  con.Line("Betrachteter Zeitraum:");
  con.Line("  von Datum: ", Native{DateToStr(period.datumZeitstart, region)});
  con.Line("  bis Datum: ", Native{DateToStr(period.datumZeitende, region)});
  con.Line("Anzahl Tage: ", std::to_string(period.AnzahlTage));
  con.BlankLine();
  con.Prompt("Daten-Pfad für RW-Dateien (d:\\rw-format\\): ");
  run.Pfad = con.ReadPath();
  con.Prompt("Daten-Pfad für Ergebnis-Datei (d:\\rw-format\\): ");
  run.ZielPfad = con.ReadPath();
  con.BlankLine();
  return run;
}

}  // namespace rwpm
