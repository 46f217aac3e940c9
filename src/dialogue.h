// The console dialogue that fixes the period and the two directories.
#pragma once

#include <string>

#include "core/period.h"
#include "platform/regional.h"
#include "session/console.h"

namespace rwpm {

/// What the dialogue fixes: the period and the two directories, each as typed (bytes of the
/// console's character set).
struct RunRequest {
  Period period;
  std::string Pfad;      // archive root
  std::string ZielPfad;  // result directory
  StretchUnit each = StretchUnit::kWhole;  // a result for each of these stretches of the period
};

/// The version the dialogue's title line shows.
constexpr char kDialogueVersion[] = "09.2016.1";

/// What the dialogue was answered, as far as it came: for the diagnostics of an answer that
/// failed it or that it takes without a word.
struct DialogueLog {
  const char* datum = nullptr;  // "Start-Datum" or "End-Datum": the date asked last
  const char* frage = nullptr;  // the prompt of the number read last
  std::string antwort;          // what was typed at it (console bytes), as the number read took it
  uint16_t Jahr = 0, Monat = 0, Tag = 0;  // the numbers of that date, as kept
  bool date_input_ended = false;      // the input ended before a number of that date
  bool Pfad_input_ended = false;      // ... before the archive root: it is empty
  bool ZielPfad_input_ended = false;  // ... before the result folder: it is empty
  bool done = false;                  // the dialogue returned
};

/// Prints the banner for `now` and the title, asks for the start and the end date and the two
/// paths, and prints the period; `log` follows the answers. Raises EInOutError for a console
/// failure or a token that is no number, EConvertError for an impossible date.
RunRequest RunDialogue(Console& con, const RegionalSettings& region, double now, DialogueLog& log);
RunRequest RunDialogue(Console& con, const RegionalSettings& region, double now);

/// A day value in the short date format.
std::string DateToStr(double day_value, const RegionalSettings& region);
/// A day value's time of day in the long time format.
std::string TimeToStr(double day_value, const RegionalSettings& region);

}  // namespace rwpm
