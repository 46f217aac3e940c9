#include "platform/nls_picture.h"

#include <gtest/gtest.h>

#include "support/date_parts.h"

namespace rwpm {
namespace {

using test::At;

NlsNames German() {
  NlsNames n;
  const char* days[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  for (int i = 0; i < 7; ++i) n.day[i] = days[i], n.abbrev_day[i] = std::string(days[i], 2);
  n.month[5] = "Juni", n.abbrev_month[5] = "Jun";
  n.month[2] = "M\xc3\xa4rz", n.abbrev_month[2] = "M\xc3\xa4r";
  n.am = "AM", n.pm = "PM", n.era = "n. Chr.";
  return n;
}

TEST(RenderNlsPicture, PicturesOfTheRegions) {
  const DateTimeParts afternoon = At(2016, 6, 1, 14, 5, 9, 3);  // a Wednesday
  const DateTimeParts morning = At(2016, 6, 1, 9, 5, 7, 3);
  const DateTimeParts midnight = At(999, 1, 5, 0, 0, 0, 2);
  NlsNames us = German();
  us.am = "AM", us.pm = "PM";
  NlsNames korean = German();
  korean.am = "\xec\x98\xa4\xec\xa0\x84", korean.pm = "\xec\x98\xa4\xed\x9b\x84";  // 오전, 오후
  struct Case {
    const char* picture;
    DateTimeParts when;
    const NlsNames& names;
    const char* expected;
  };
  const Case cases[] = {
      {"dd.MM.yyyy", afternoon, us, "01.06.2016"},  // German short date
      {"d.M.yyyy", afternoon, us, "1.6.2016"},      // wine's German short date
      {"dd.MM.yyyy", midnight, us, "05.01.0999"},   // a year below 1000 keeps four digits
      {"dd.MM.yy", midnight, us, "05.01.99"},
      {"d.M.y", At(2005, 3, 9, 0, 0, 0, 3), us, "9.3.5"},
      {"HH:mm:ss", afternoon, us, "14:05:09"},      // German long time
      {"HH:mm:ss", morning, us, "09:05:07"},
      {"H:m:s", morning, us, "9:5:7"},
      {"h:mm:ss tt", afternoon, us, "2:05:09 PM"},  // US long time
      {"hh:mm:ss tt", morning, us, "09:05:07 AM"},
      {"h:mm:ss t", midnight, us, "12:00:00 A"},    // midnight on a 12-hour clock is 12
      {"tt h:mm:ss", afternoon, korean, "\xec\x98\xa4\xed\x9b\x84 2:05:09"},  // designator first
      {"t", afternoon, korean, "\xec\x98\xa4"},     // its first character, not its first byte
      {"dddd, d. MMMM yyyy", afternoon, us, "Mittwoch, 1. Juni 2016"},
      {"ddd dd MMM", At(2016, 3, 6, 0, 0, 0, 0), us, "So 06 M\xc3\xa4r"},
      {"yyyy-MM-dd g", afternoon, us, "2016-06-01 n. Chr."},
      {"'Tag' d 'um' H'h'", afternoon, us, "Tag 1 um 14h"},  // quoted text stands as it is
      {"H 'o''clock'", afternoon, us, "14 o'clock"},
      {"'unclosed d", afternoon, us, "unclosed d"},
      {"yyyy/MM/dd", afternoon, us, "2016/06/01"},  // other characters stand as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(RenderNlsPicture(c.picture, c.when, c.names), c.expected);
  }
}

}  // namespace
}  // namespace rwpm
