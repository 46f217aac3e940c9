#include "failure.h"

namespace rwpm {

EInOutError::EInOutError(int32_t code) : Exception(InOutMessage(code)), ErrorCode(code) {}

std::string InOutMessage(int32_t code) {
  switch (code) {
    case io_code::kFileNotFound: return "Die angegebene Datei wurde nicht gefunden";
    // The file concerned is already on the console (the walk's line or the announcement), so
    // nothing follows the dash.
    case io_code::kPathNotFound: return "Ungültiger Dateiname - ";
    case io_code::kTooManyOpenFiles: return "Zu viele geöffnete Dateien";
    case io_code::kAccessDenied: return "Dateizugriff verweigert";
    case io_code::kReadPastEnd: return "Versuch hinter dem Dateiende zu lesen";
    case io_code::kOutOfMemory: return "Zu wenig Speicherplatz";
    case io_code::kInvalidNumber: return "Ungültige numerische Eingabe";
    default: return "E/A-Fehler " + std::to_string(code);
  }
}

}  // namespace rwpm
