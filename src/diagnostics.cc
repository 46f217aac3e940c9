/*
 * Turns the outcome of a run, or the failure that ended it, into German lines on standard error.
 * The reports on hours and results read the walk's counts and also give the exit status, 2
 * standing for a result in which nothing was averaged. The reports on failures look at the
 * exception's dynamic type and at the DialogueLog, which keeps the last question and answer after
 * the dialogue has thrown. Text of the program is passed as UTF-8, while paths, answers and system
 * messages go as Native, whose bytes are written unconverted.
 */
#include "diagnostics.h"

#include "core/calendar.h"
#include "platform/os_error.h"

namespace rwpm {

namespace {

// ReportHours, each line beginning with `lead`.
int ReportHoursAfter(const HourCounts& hours, const std::string& Pfad, Native lead,
                     Diagnostics& diag) {
  // Also taken by a period of no hours, where both counts are 0, so the test below it means that
  // hours were expected and none was found.
  if (hours.Fehlend == 0) return 0;
  if (hours.Gefunden == 0) {
    // Quoted, so that a trailing blank or a missing final separator shows.
    diag.Line(lead, "keine RW-Datei des Zeitraums unter dem Daten-Pfad für RW-Dateien \"",
              Native{Pfad}, "\" gefunden; das Ergebnis enthält nur Nullen");
    return 2;
  }
  // The total is found plus missing: 700 found and 44 missing read as 700 of 744.
  diag.Line(lead, std::to_string(hours.Gefunden), " von ",
            std::to_string(hours.Gefunden + hours.Fehlend), " Stunden des Zeitraums gefunden, ",
            std::to_string(hours.Fehlend), " fehlen; das Mittel zählt fehlende Stunden als 0");
  return 0;
}

}  // namespace

int ReportHours(const HourCounts& hours, const std::string& Pfad, Diagnostics& diag) {
  return ReportHoursAfter(hours, Pfad, Native{""}, diag);
}

int ReportHours(const HourCounts& hours, const std::string& Pfad, const std::string& NameDatei,
                Diagnostics& diag) {
  // The lead is Native as a whole, as the file name's bytes must not be converted; the colon and
  // blank are ASCII.
  return ReportHoursAfter(hours, Pfad, Native{NameDatei + ": "}, diag);
}

namespace {

// A year of fewer than four digits, as a two-digit year typed for this century gives.
constexpr int kFirstFourDigitYear = 1000;

}  // namespace

int ReportResult(const RunRequest& request, const HourCounts& hours,
                 const WrittenResult& written, Diagnostics& diag) {
  const Period& period = request.period;
  int status = ReportHours(hours, request.Pfad, diag);
  // Sets the status whatever ReportHours returned: a reversed period can have no missing hours,
  // which alone would give 0.
  if (period.AnzahlTage < 0) {
    diag.Line("das End-Datum liegt vor dem Start-Datum (Anzahl Tage: ",
              std::to_string(period.AnzahlTage),
              "): es wurde nichts gemittelt, das Ergebnis enthält nur Nullen");
    status = 2;
  }
  if (hours.Gefunden == 0 && hours.Fehlend > 0) {
    // Start before end, and the break stops after the first short year, so two dates in the year
    // 24 give one line, not two.
    for (const double day : {period.datumZeitstart, period.datumZeitende}) {
      const int year = YearOf(day);
      if (year >= kFirstFourDigitYear) continue;
      diag.Line("das Jahr ", std::to_string(year), " gilt wie eingegeben, als das Jahr ",
                std::to_string(year), " (eine Jahreszahl braucht alle vier Ziffern)");
      break;
    }
  }
  // Comes last because either case above can have made the status 2.
  if (status == 2) ReportZerosOverOlder(written, diag);
  return status;
}

void ReportZerosOverOlder(const WrittenResult& written, Diagnostics& diag) {
  if (!written.replaced) return;
  diag.Line(Native{written.NameDatei},
            ": ein älteres Ergebnis dieses Namens ist durch eines aus lauter Nullen ersetzt");
}

void ReportEndedInput(const DialogueLog& log, Diagnostics& diag) {
  if (log.Pfad_input_ended) {
    diag.Line("die Eingabe endete vor dem Daten-Pfad für RW-Dateien: er ist leer, die Stunden "
              "werden im aktuellen Ordner gesucht");
  }
  if (log.ZielPfad_input_ended) {
    diag.Line("die Eingabe endete vor dem Daten-Pfad für Ergebnis-Datei: er ist leer, das "
              "Ergebnis geht in den aktuellen Ordner");
  }
}

void ReportMissingResultFolder(const std::string& NameDatei, Diagnostics& diag) {
  diag.Line(Native{NameDatei}, ": ", OwnReason(io_code::kPathNotFound),
            "; der Lauf liest die Stunden und scheitert dann am Schreiben des Ergebnisses");
}

void ReportFailedFile(const Exception& failure, Diagnostics& diag) {
  // An exception of another type, or one that names no file, adds no line here.
  const auto* io = dynamic_cast<const EInOutError*>(&failure);
  if (io == nullptr || io->Datei.empty()) return;
  const Native Datei{io->Datei};
  // The most specific reason wins: the text that came with the failure, then the program's own for
  // the code, then the system's, and the exception's message when the system has none.
  if (!io->Grund.empty()) {
    diag.Line(Datei, ": ", io->Grund);
  } else if (const char* own = OwnReason(io->ErrorCode)) {
    diag.Line(Datei, ": ", own);
  } else {
    const std::string reason = SystemReason(io->ErrorCode);
    if (reason.empty()) {
      diag.Line(Datei, ": ", io->Message);
    } else {
      diag.Line(Datei, ": ", Native{reason});
    }
  }
}

void ReportFailedAnswer(const Exception& failure, const DialogueLog& log, Diagnostics& diag) {
  if (log.datum == nullptr) return;  // failed before the first question
  if (const auto* io = dynamic_cast<const EInOutError*>(&failure)) {
    if (io->ErrorCode != io_code::kInvalidNumber) return;  // the console's own failure
    // The prompt ends in a blank for the cursor; without it "Jahr (JJJJ): " is quoted as "Jahr
    // (JJJJ):".
    std::string frage = log.frage;
    while (!frage.empty() && frage.back() == ' ') frage.pop_back();
    // The s that follows log.datum makes the genitive, as in "des Start-Datums".
    diag.Line("\"", Native{log.antwort}, "\" bei \"", frage, "\" des ", log.datum,
              "s ist keine ganze Zahl");
    return;
  }
  if (dynamic_cast<const EConvertError*>(&failure) == nullptr) return;
  const std::string numbers = "Jahr " + std::to_string(log.Jahr) + ", Monat " +
                              std::to_string(log.Monat) + ", Tag " + std::to_string(log.Tag);
  // AskDate clears this flag for each date, so it speaks of the date that failed. The numbers are
  // shown in both cases, since a 0 that nobody typed explains the failure.
  if (log.date_input_ended) {
    diag.Line("die Eingabe endete vor dem Ende des ", log.datum,
              "s; eine fehlende Zahl zählt als 0 (", numbers, ")");
  } else {
    diag.Line("das ", log.datum, " ", numbers, " gibt es nicht");
  }
}

void ReportUsageError(const UsageError& error, Diagnostics& diag) {
  // An empty argument means that the error concerns no single one, so nothing is quoted.
  if (error.argument.empty()) {
    diag.Line(error.reason);
  } else {
    diag.Line("\"", Native{error.argument}, "\": ", error.reason);
  }
  diag.Line("Aufruf: rw_period_mean --start JJJJ-MM-TT --end JJJJ-MM-TT --rw ORDNER "
            "--out ORDNER [--each day|month|year]; mehr mit --help");
}

}  // namespace rwpm
