/*
 * Holds the conversation on the console: it prints the banner, asks for the start and end date and
 * the two folders, and returns them as a RunRequest. Each date is asked as three numbers and
 * encoded to a day value. A DialogueLog is filled alongside, question by question, because an
 * exception leaves no request behind and the diagnostics then need to know where the dialogue
 * stood.
 */
#include "dialogue.h"

#include <cmath>

#include "core/calendar.h"
#include "core/failure.h"

namespace rwpm {

namespace {

uint16_t AskNumber(Console& con, const char* frage, DialogueLog& log) {
  con.Prompt(frage);
  // Noted before the read, so that a read that throws leaves its own question in the log.
  log.frage = frage;
  try {
    const uint16_t number = con.ReadNumber();
    log.antwort = con.LastToken();
    // Only the end of the input gives no token: the number counts as 0.
    if (log.antwort.empty()) log.date_input_ended = true;
    return number;
  } catch (const EInOutError&) {
    // Keeps the text that was no number for the report, then lets the failure go on.
    log.antwort = con.LastToken();
    throw;
  }
}

double AskDate(Console& con, const char* datum, DialogueLog& log) {
  log.datum = datum;
  // Cleared here so that the flag tells of this date alone.
  log.date_input_ended = false;
  log.Jahr = AskNumber(con, "Jahr (JJJJ): ", log);
  log.Monat = AskNumber(con, "Monat  (MM): ", log);
  log.Tag = AskNumber(con, "Tag    (TT): ", log);
  // Checked only once all three numbers are in the log: 2023, 2, 30 is refused after the day was
  // typed.
  return EncodeDate(log.Jahr, log.Monat, log.Tag);
}

}  // namespace

std::string DateToStr(double day_value, const RegionalSettings& region) {
  return region.FormatDate(DecodeDayValue(day_value));
}

std::string TimeToStr(double day_value, const RegionalSettings& region) {
  return region.FormatTime(DecodeDayValue(day_value));
}

RunRequest RunDialogue(Console& con, const RegionalSettings& region, double now) {
  // For callers that don't need the log; it is dropped on return.
  DialogueLog log;
  return RunDialogue(con, region, now, log);
}

RunRequest RunDialogue(Console& con, const RegionalSettings& region, double now, DialogueLog& log) {
  const double datumZeit = now;
  const std::string date = DateToStr(datumZeit, region);
  const std::string time = TimeToStr(datumZeit, region);
  con.Line("KALVENTOR  ", Native{date}, "  ", Native{time});
  con.Line("Mittelwertbildung von 1h-RADOLAN RW binär Dateien");
  con.Line("Ausgabe in ASCII Format für ArcGIS Raster  (Version: ", kDialogueVersion, ")");
  con.BlankLine();
  con.Line("Ab welchem Start-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  con.BlankLine();
  RunRequest run;
  Period& period = run.period;
  period.datumZeitstart = AskDate(con, "Start-Datum", log);
  con.BlankLine();
  con.Line("Bis zu welchem End-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?");
  con.BlankLine();
  period.datumZeitende = AskDate(con, "End-Datum", log);
  // The end day itself is not counted: 1 March to 3 March gives 2, equal dates give 0 and a
  // reversed pair a negative number, which is passed on.
  period.AnzahlTage = static_cast<int32_t>(std::trunc(period.datumZeitende) -
                                           std::trunc(period.datumZeitstart));

  con.Line("Betrachteter Zeitraum:");
  con.Line("  von Datum: ", Native{DateToStr(period.datumZeitstart, region)});
  con.Line("  bis Datum: ", Native{DateToStr(period.datumZeitende, region)});
  con.Line("Anzahl Tage: ", std::to_string(period.AnzahlTage));
  con.BlankLine();
  con.Prompt("Daten-Pfad für RW-Dateien (d:\\rw-format\\): ");
  run.Pfad = con.ReadPath();
  // An empty line typed by the user also gives an empty path, so the end of input is asked for as
  // well.
  log.Pfad_input_ended = run.Pfad.empty() && con.InputEnded();
  con.Prompt("Daten-Pfad für Ergebnis-Datei (d:\\rw-format\\): ");
  run.ZielPfad = con.ReadPath();
  log.ZielPfad_input_ended = run.ZielPfad.empty() && con.InputEnded();
  con.BlankLine();
  log.done = true;
  return run;
}

}  // namespace rwpm
