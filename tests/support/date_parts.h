// Calendar fields for the tests of the date and time texts.
#pragma once

#include "calendar.h"

namespace rwpm::test {

inline DateTimeParts At(int year, int month, int day, int hour, int minute, int second,
                        int day_of_week = DateTimeParts{}.day_of_week) {
  DateTimeParts p;
  p.year = year, p.month = month, p.day = day, p.hour = hour, p.minute = minute, p.second = second;
  p.day_of_week = day_of_week;
  return p;
}

}  // namespace rwpm::test
