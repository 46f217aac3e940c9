// Dates for the tests: calendar fields for the date and time texts, and the two digits of a
// month, day, hour or minute in the names the tests expect (worked out here, not by the program's
// own formatter, which the tests check).
#pragma once

#include <string>

#include "core/calendar.h"

namespace rwpm::test {

inline DateTimeParts At(int year, int month, int day, int hour, int minute, int second,
                        int day_of_week = DateTimeParts{}.day_of_week) {
  DateTimeParts p;
  p.year = year, p.month = month, p.day = day, p.hour = hour, p.minute = minute, p.second = second;
  p.day_of_week = day_of_week;
  return p;
}

inline std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace rwpm::test
