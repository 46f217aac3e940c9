/*
 * Fills a RunData from console input, in a fixed order of prompts: start date, end date, source
 * path, result path. Dates become day values, which the day count and the printed period are then
 * taken from. Nothing is asked twice: a failure raised while reading or encoding leaves the
 * dialogue with the fields set so far.
 */
#include "dialogue.h"

#include <cmath>

#include "core/calendar.h"

namespace rwpm {

namespace {

// Jahr, Monat and Tag are overwritten by each call, so after the dialogue they hold the end date;
// the start date lives on only in datumZeitstart.
double AskDate(RunData& run, Console& con) {
  con.Prompt("Jahr (JJJJ): ");
  run.Jahr = con.ReadNumber();
  con.Prompt("Monat  (MM): ");
  run.Monat = con.ReadNumber();
  con.Prompt("Tag    (TT): ");
  run.Tag = con.ReadNumber();
  return EncodeDate(run.Jahr, run.Monat, run.Tag);
}

}  // namespace

std::string DateToStr(double day_value, const RegionalSettings& region) {
  return region.FormatDate(DecodeDayValue(day_value));
}

std::string TimeToStr(double day_value, const RegionalSettings& region) {
  return region.FormatTime(DecodeDayValue(day_value));
}

void RunDialogue(RunData& run, Console& con, const RegionalSettings& region, double now) {
  run.datumZeit = now;
  const std::string date = DateToStr(run.datumZeit, region);
  const std::string time = TimeToStr(run.datumZeit, region);
  con.Line("KALVENTOR  ", Native{date}, "  ", Native{time});
  con.Line("Mittelwertbildung von 1h-RADOLAN RW binär Dateien");
  con.Line("Ausgabe in ASCII Format für ArcGIS Raster  (Version: 09.2016.1)");
  con.BlankLine();
  con.Line("Ab welchem Start-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  con.BlankLine();
  run.datumZeitstart = AskDate(run, con);
  con.BlankLine();
  con.Line("Bis zu welchem End-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  con.BlankLine();
  run.datumZeitende = AskDate(run, con);
  // The difference of whole days, so the end day is not counted: the 1st to the 31st of a month
  // gives 30, equal dates give 0.
  run.AnzahlTage = static_cast<int32_t>(std::trunc(run.datumZeitende) - std::trunc(run.datumZeitstart));

  con.Line("Betrachteter Zeitraum:");
  con.Line("  von Datum: ", Native{DateToStr(run.datumZeitstart, region)});
  con.Line("  bis Datum: ", Native{DateToStr(run.datumZeitende, region)});
  con.Line("Anzahl Tage: ", std::to_string(run.AnzahlTage));
  con.BlankLine();
  con.Prompt("Daten-Pfad für RW-Dateien (d:\\rw-format\\): ");
  run.Pfad = con.ReadPath();
  con.Prompt("Daten-Pfad für Ergebnis-Datei (d:\\rw-format\\): ");
  run.ZielPfad = con.ReadPath();
  con.BlankLine();
}

}  // namespace rwpm
