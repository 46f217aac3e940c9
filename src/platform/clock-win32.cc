/*
 * Takes the local time in one call and works out the day of the year, which SYSTEMTIME lacks.
 */
#include "platform/clock.h"

#include <windows.h>

namespace rwpm {

DateTimeParts LocalNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  DateTimeParts p;
  p.year = st.wYear;
  p.month = st.wMonth;
  p.day = st.wDay;
  p.hour = st.wHour;
  p.minute = st.wMinute;
  p.second = st.wSecond > 59 ? 59 : st.wSecond;
  p.millisecond = st.wMilliseconds;
  p.day_of_week = st.wDayOfWeek;
  // Zero-based: 1 March 2023 gives 0 + 31 + 28 = 59.
  int day_of_year = st.wDay - 1;
  for (int m = 1; m < st.wMonth; ++m) day_of_year += DaysInMonth(st.wYear, m);
  p.day_of_year = day_of_year;
  return p;
}

}  // namespace rwpm
