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

/// Prints the banner for `now` and the title, asks for the start and the end date and the two
/// paths, and prints the period. Raises EInOutError for a console failure or a token that is no
/// number, EConvertError for an impossible date.
RunRequest RunDialogue(Console& con, const RegionalSettings& region, double now);

/// A day value in the short date format.
std::string DateToStr(double day_value, const RegionalSettings& region);
/// A day value's time of day in the long time format.
std::string TimeToStr(double day_value, const RegionalSettings& region);

}  // namespace rwpm
