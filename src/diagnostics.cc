#include "diagnostics.h"

#include "platform/os_error.h"

namespace rwpm {

namespace {

// ReportHours, each line beginning with `lead`.
int ReportHoursAfter(const HourCounts& hours, const std::string& Pfad, Native lead,
                     Diagnostics& diag) {
  if (hours.Fehlend == 0) return 0;
  if (hours.Gefunden == 0) {
    // Quoted, so that a trailing blank or a missing final separator shows.
    diag.Line(lead, "keine RW-Datei des Zeitraums unter dem Daten-Pfad für RW-Dateien \"",
              Native{Pfad}, "\" gefunden; das Ergebnis enthält nur Nullen");
    return 2;
  }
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
  return ReportHoursAfter(hours, Pfad, Native{NameDatei + ": "}, diag);
}

void ReportFailedFile(const Exception& failure, Diagnostics& diag) {
  const auto* io = dynamic_cast<const EInOutError*>(&failure);
  if (io == nullptr || io->Datei.empty()) return;
  const Native Datei{io->Datei};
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

}  // namespace rwpm
