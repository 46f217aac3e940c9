/*
 * Splits one reading of the real-time clock into local calendar parts, so that seconds and
 * milliseconds belong to the same instant.
 */
#include "platform/clock.h"

#include <ctime>

namespace rwpm {

DateTimeParts LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  DateTimeParts p;
  p.year = tm.tm_year + 1900;
  p.month = tm.tm_mon + 1;
  p.day = tm.tm_mday;
  p.hour = tm.tm_hour;
  p.minute = tm.tm_min;
  p.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second shows as :59
  p.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  p.day_of_week = tm.tm_wday;
  // Zero-based: 1 February gives 31.
  p.day_of_year = tm.tm_yday;
  return p;
}

}  // namespace rwpm
