// The user's regional date and time formats, read once at start-up.
#pragma once

#include <string>

#include "calendar.h"

namespace rwpm {

class RegionalSettings {
 public:
  /// The formats of the user's settings; with none, those of the platform's default.
  static RegionalSettings FromUser();

  /// The date in the short date format ("01.06.2016" for German settings), in the console's
  /// character set.
  std::string FormatDate(const DateTimeParts& parts) const;
  /// The time of day in the long time format ("14:05:09" for German settings, "02:05:09 PM" for
  /// a 12-hour region), in the console's character set.
  std::string FormatTime(const DateTimeParts& parts) const;

 private:
  RegionalSettings(std::string short_date, std::string long_time)
      : ShortDateFormat(std::move(short_date)), LongTimeFormat(std::move(long_time)) {}

  std::string ShortDateFormat;
  std::string LongTimeFormat;
};

}  // namespace rwpm
