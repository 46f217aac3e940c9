/*
 * Turns an I/O code into two German texts: a short message, which the constructor stores in the
 * exception when it is built, and a longer reason, which a caller looks up separately by the same
 * code. The two switches list different codes, and each has a default for the rest.
 */
#include "core/failure.h"

namespace rwpm {

// The base is initialised before ErrorCode, so the message is made from the parameter, not the
// member.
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
    // IoCheck raises std::bad_alloc for this code, so an error raised through it never carries
    // this text.
    case io_code::kOutOfMemory: return "Zu wenig Speicherplatz";
    case io_code::kInvalidNumber: return "Ungültige numerische Eingabe";
    // Codes explained only in OwnReason end here too: kAsciiGrid gives "E/A-Fehler 135".
    default: return "E/A-Fehler " + std::to_string(code);
  }
}

const char* OwnReason(int32_t code) {
  switch (code) {
    // The system's names for a path that can't be followed tell only one of its causes.
    case io_code::kPathNotFound: return "ein Ordner des Pfads fehlt oder ist keiner";
    case io_code::kDataError:
      return "komprimierte Daten beschädigt oder vor ihrem Ende abgeschnitten";
    case io_code::kReadPastEnd: return "die Datei endet vor dem Ende ihrer Daten";
    case io_code::kOutOfMemory: return "zu wenig Speicher zum Lesen";
    case io_code::kFileCorrupt:
      return "kein tar-Archiv, ein beschädigter Kopf oder mitten in einem Eintrag abgeschnitten";
    case io_code::kHdf5Damaged:
      return "eine HDF5-Datei, die die HDF5-Bibliothek nicht lesen kann";
    case io_code::kHdf5NotRw:
      return "eine HDF5-Datei, die kein RW-Produkt ist, wie es addiert wird";
    case io_code::kHdf5Grid:
      return "ein HDF5-Gitter, das sich nicht auf das RW-Gitter abbilden lässt";
    case io_code::kHdf5OtherHour:
      return "eine HDF5-Stunde, deren Endzeit nicht die Stunde ihres Namens ist";
    case io_code::kBinaryGrid:
      return "eine RW-Datei, deren Kopf ein Gitter nennt, das sich nicht auf das RW-Gitter legen "
             "lässt";
    case io_code::kAsciiGrid:
      return "ein ESRI-ASCII-Gitter, das nicht das RW-Gitter mit seinen Zellwerten ist";
    // Reached even by codes that have a message above, such as kAccessDenied, so callers must test
    // for null.
    default: return nullptr;
  }
}

}  // namespace rwpm
