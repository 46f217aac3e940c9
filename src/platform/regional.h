// The user's regional date and time formats, read once at start-up.
#pragma once

#include <memory>
#include <string>

#include "core/calendar.h"

namespace rwpm {

class RegionalSettings {
 public:
  /// The formats of the user's settings; with none, those of the platform's default.
  static RegionalSettings FromUser();

  /// The date in the short date format ("01.06.2016" for German settings), in the console's
  /// character set.
  std::string FormatDate(const DateTimeParts& parts) const;
  /// The time of day in the long time format ("14:05:09" for German settings; a 12-hour region
  /// adds its designator: "02:05:09 PM" in en_US on Linux, "2:05:09 PM" for the US on Windows),
  /// in the console's character set.
  std::string FormatTime(const DateTimeParts& parts) const;

 private:
  struct Names;
  RegionalSettings(std::string short_date, std::string long_time,
                   std::shared_ptr<const Names> names)
      : ShortDateFormat(std::move(short_date)),
        LongTimeFormat(std::move(long_time)),
        names_(std::move(names)) {}

  // In the platform's own notation: strftime's on Linux, the regional settings' pictures on
  // Windows.
  std::string ShortDateFormat;
  std::string LongTimeFormat;
  // The words that Windows' pictures may ask for (day and month names, designators, era); on
  // Linux the locale gives them to strftime and there are none. Shared, so that the deleter is
  // bound where the names are made and only the platform that has them defines Names.
  std::shared_ptr<const Names> names_;
};

}  // namespace rwpm
