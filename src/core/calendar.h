// Day values: a date and time of day as a double counting days of the Gregorian calendar, with
// 30 December 1899 as day 0; the whole part is the date, the fraction the time of day.
#pragma once

#include <cstdint>

namespace rwpm {

/// The calendar fields of a day value.
struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int day_of_week = 6;  // 0 = Sunday
  int day_of_year = 364;  // 0 = 1 January
};

constexpr double kFirstDayValue = -693593.0;  // 1 January of year 1
constexpr double kLastDayValue = 2958465.0;   // 31 December 9999

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

/// The whole day value of a date; raises EConvertError unless 1 <= year <= 9999,
/// 1 <= month <= 12 and 1 <= day <= the length of that month.
double EncodeDate(uint16_t year, uint16_t month, uint16_t day);

/// The day value of a valid date and time of day (no checks: the fields come from the clock).
double DayValueOf(const DateTimeParts& parts);

/// The calendar fields of a day value between kFirstDayValue and kLastDayValue + 1; the time of
/// day is rounded to the millisecond.
DateTimeParts DecodeDayValue(double day_value);

int YearOf(double day_value);
int MonthOf(double day_value);
int DayOf(double day_value);

}  // namespace rwpm
