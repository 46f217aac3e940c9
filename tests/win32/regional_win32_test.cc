// The user's regional formats as the program reads them, with the German settings that the
// example run shows.
#include <gtest/gtest.h>

#include "core/calendar.h"
#include "platform/regional.h"
#include "support/date_parts.h"
#include "support/win32_files.h"

namespace rwpm {
namespace {

using test::At;

TEST(WindowsRegion, GermanShortDateAndLongTime) {
  RWPM_NEED_GERMAN_REGION();
  const RegionalSettings region = RegionalSettings::FromUser();
  struct Case {
    DateTimeParts when;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {At(2016, 6, 1, 14, 5, 9), "01.06.2016", "14:05:09"},
      {At(2016, 6, 1, 9, 5, 7), "01.06.2016", "09:05:07"},
      {At(999, 1, 5, 0, 0, 0), "05.01.0999", "00:00:00"},  // before 1601, which the system refuses
      {At(1, 1, 1, 23, 59, 59), "01.01.0001", "23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(region.FormatDate(c.when), c.date);
    EXPECT_EQ(region.FormatTime(c.when), c.time);
  }
}

}  // namespace
}  // namespace rwpm
