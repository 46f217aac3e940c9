/*
 * Joins the stamp's fields unchecked: 999, 6, 1, 5 and 50 give "99906010550".
 */
#include "core/hour_stamp.h"

#include "core/date_text.h"

namespace rwpm {

std::string StatedEnd(const HourStamp& stamp) {
  return YearText(stamp.day.year) + TwoDigits(stamp.day.month) + TwoDigits(stamp.day.day) +
         TwoDigits(stamp.hour) + TwoDigits(stamp.minute);
}

}  // namespace rwpm
