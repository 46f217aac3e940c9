#include "core/calendar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/failure.h"

namespace rwpm {
namespace {

TEST(EncodeDate, DayValuesOfTheFormula) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), kFirstDayValue);
  EXPECT_EQ(EncodeDate(9999, 12, 31), kLastDayValue);
  EXPECT_EQ(EncodeDate(2016, 6, 1), 42522.0);
  EXPECT_EQ(EncodeDate(2016, 6, 3) - EncodeDate(2016, 6, 1), 2.0);
  EXPECT_EQ(EncodeDate(2016, 1, 1) - EncodeDate(2015, 12, 31), 1.0);
}

TEST(EncodeDate, AcceptsValidAndRejectsImpossibleDates) {
  struct Case {
    uint16_t year, month, day;
    bool valid;
  };
  const Case cases[] = {
      {2016, 2, 29, true},  {2000, 2, 29, true},  {2015, 2, 29, false}, {1900, 2, 29, false},
      {2015, 2, 28, true},  {0, 1, 1, false},     {10000, 1, 1, false}, {2016, 0, 1, false},
      {2016, 13, 1, false}, {2016, 6, 0, false},  {2016, 4, 31, false}, {2016, 4, 30, true},
      {2016, 12, 31, true}, {65535, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    if (c.valid) {
      EXPECT_NO_THROW(EncodeDate(c.year, c.month, c.day));
    } else {
      try {
        EncodeDate(c.year, c.month, c.day);
        ADD_FAILURE() << "no failure";
      } catch (const EConvertError& e) {
        EXPECT_STREQ(e.ClassName(), "EConvertError");
        EXPECT_EQ(e.Message, "Ungültiges Argument zum Codieren des Datums");
      }
    }
  }
}

// Every day of the calendar decodes to the date that encodes to it, and days follow each other.
TEST(DecodeDayValue, InvertsEncodeDateOverTheWholeRange) {
  double expected = kFirstDayValue;
  int week_day = 1;  // 1 January of year 1 was a Monday
  for (int year = 1; year <= 9999; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(year, month); ++day) {
        const DateTimeParts p = DecodeDayValue(expected);
        ASSERT_EQ(p.year, year);
        ASSERT_EQ(p.month, month);
        ASSERT_EQ(p.day, day);
        ASSERT_EQ(p.day_of_week, week_day);
        ASSERT_EQ(EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                             static_cast<uint16_t>(day)),
                  expected);
        expected += 1.0;
        week_day = (week_day + 1) % 7;
      }
    }
  }
}

TEST(DecodeDayValue, TimeOfDay) {
  DateTimeParts in;
  in.year = 2016, in.month = 12, in.day = 21, in.hour = 14, in.minute = 5, in.second = 9;
  in.millisecond = 999;
  const DateTimeParts out = DecodeDayValue(DayValueOf(in));
  EXPECT_EQ(out.day, 21);
  EXPECT_EQ(out.hour, 14);
  EXPECT_EQ(out.minute, 5);
  EXPECT_EQ(out.second, 9);
  EXPECT_EQ(out.millisecond, 999);
  in.hour = 23, in.minute = 59, in.second = 59;
  EXPECT_EQ(DecodeDayValue(DayValueOf(in)).day, 21);  // the last instant stays on its day
}

// A time of day less than half a millisecond before midnight rounds up to 24:00:00.000; it is
// still the last instant of its own day, after the day values' zero and before it (where the
// fraction counts away from zero).
TEST(DecodeDayValue, TimeJustBeforeMidnightStaysOnItsDay) {
  for (const double day : {42725.0, -36.0}) {
    SCOPED_TRACE(day);
    const double end = day >= 0 ? day + 1 : day - 1;
    const DateTimeParts at_midnight = DecodeDayValue(end);
    const DateTimeParts p = DecodeDayValue(std::nextafter(end, day));
    EXPECT_EQ(DayValueOf({p.year, p.month, p.day}), day);
    EXPECT_NE(p.day, at_midnight.day);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    EXPECT_EQ(p.millisecond, 999);
  }
}

}  // namespace
}  // namespace rwpm
