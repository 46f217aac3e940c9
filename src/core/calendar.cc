#include "core/calendar.h"

#include <cmath>

#include "core/failure.h"

namespace rwpm {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int kDayOfWeekOfDayZero = 6;  // 30 December 1899 was a Saturday

// Day value of a valid date: 365·Y + Y div 4 − Y div 100 + Y div 400 + D − 693594, with Y the
// years before it and D its day within the year.
int64_t DayNumber(int year, int month, int day) {
  int day_of_year = day;
  for (int m = 1; m < month; ++m) day_of_year += DaysInMonth(year, m);
  const int64_t y = year - 1;
  return 365 * y + y / 4 - y / 100 + y / 400 + day_of_year - 693594;
}

// Year, month and day of a day number (the inverse of DayNumber), by the civil-from-days method
// on eras of 400 years counted from 1 March of year 0.
void CivilFromDayNumber(int64_t day_number, int& year, int& month, int& day) {
  const int64_t z = day_number + 693899;  // days since 1 March of year 0
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                  // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);           // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                // [0, 11], March = 0
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

double EncodeDate(uint16_t year, uint16_t month, uint16_t day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    throw EConvertError("Ungültiges Argument zum Codieren des Datums");
  }
  return static_cast<double>(DayNumber(year, month, day));
}

double DayValueOf(const DateTimeParts& p) {
  const int64_t ms = ((p.hour * 60 + p.minute) * 60 + p.second) * 1000 + p.millisecond;
  return static_cast<double>(DayNumber(p.year, p.month, p.day)) +
         static_cast<double>(ms) / kMsPerDay;
}

DateTimeParts DecodeDayValue(double day_value) {
  const double whole = std::trunc(day_value);
  int64_t day_number = static_cast<int64_t>(whole);
  int64_t ms = std::llround(std::fabs(day_value - whole) * kMsPerDay);
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;  // never show 24:00:00 for the last instant of a day

  DateTimeParts p;
  CivilFromDayNumber(day_number, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  p.day_of_week = static_cast<int>(((day_number + kDayOfWeekOfDayZero) % 7 + 7) % 7);
  p.day_of_year = static_cast<int>(day_number - DayNumber(p.year, 1, 1));
  return p;
}

int YearOf(double day_value) { return DecodeDayValue(day_value).year; }
int MonthOf(double day_value) { return DecodeDayValue(day_value).month; }
int DayOf(double day_value) { return DecodeDayValue(day_value).day; }

}  // namespace rwpm
