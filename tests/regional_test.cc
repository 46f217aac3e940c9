/*
 * Checks that dates, times and console text follow the locale in force. The fixture tests switch
 * this process's locale and then build the settings or encoding through FromUser, so Use has to
 * come first. The last test instead hands a locale to the built program and searches its output
 * for Latin-1 bytes.
 */
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <clocale>

#include "core/calendar.h"
#include "platform/console_encoding.h"
#include "support/date_parts.h"
#include "support/program.h"

namespace rwpm {
namespace {

class LocaleTest : public testing::Test {
 protected:
  void Use(const char* locale) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale << " missing";
  }
  // setlocale changes the whole process, so a locale left set would carry over into later tests.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

using test::At;

TEST_F(LocaleTest, DateAndTimeInTheRegionsFormats) {
  struct Case {
    const char* locale;
    DateTimeParts when;
    const char* date;
    const char* time;
  };
  // Hour 9 and year 999 show the zero padding, and 14:05:09 becomes 02:05:09 PM on the 12-hour
  // clock.
  const Case cases[] = {
      {"de_DE.UTF-8", At(2016, 6, 1, 14, 5, 9), "01.06.2016", "14:05:09"},
      {"de_DE.UTF-8", At(2016, 6, 1, 9, 5, 7), "01.06.2016", "09:05:07"},
      {"de_DE.UTF-8", At(999, 1, 5, 0, 0, 0), "05.01.0999", "00:00:00"},
      {"en_US.UTF-8", At(2016, 6, 1, 14, 5, 9), "06/01/2016", "02:05:09 PM"},
      {"en_US.UTF-8", At(2016, 6, 1, 9, 5, 7), "06/01/2016", "09:05:07 AM"},
      {"C", At(2016, 6, 1, 14, 5, 9), "06/01/16", "14:05:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    Use(c.locale);
    const RegionalSettings region = RegionalSettings::FromUser();
    EXPECT_EQ(region.FormatDate(c.when), c.date);
    EXPECT_EQ(region.FormatTime(c.when), c.time);
  }
}

TEST_F(LocaleTest, ConsoleTextInTheLocalesCharacterSet) {
  const std::string text = "bin\xc3\xa4r f\xc3\xbcr \xe2\x82\xac";  // "binär für €"
  struct Case {
    const char* locale;
    std::string expected;
  };
  // In Latin-1 the two bytes c3 a4 shrink to e4, while the euro sign's three bytes become a single
  // question mark.
  const Case cases[] = {
      {"de_DE.UTF-8", text},
      {"C", text},
      {"de_DE.ISO-8859-1", "bin\xe4r f\xfcr ?"},  // Latin-1 has no euro sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    Use(c.locale);
    std::string out;
    ConsoleEncoding::FromUser().Append(out, text);
    EXPECT_EQ(out, c.expected);
  }
}

// Empty input leads to the date error, so one run covers both the title and an error message.
TEST(ConsoleTextProgram, TitleInLatin1UnderALatin1Locale) {
  test::ProgramOptions options;
  options.locale = "de_DE.ISO-8859-1";
  const auto r = test::RunProgram("", options);
  EXPECT_NE(r.out.find("\r\nMittelwertbildung von 1h-RADOLAN RW bin\xe4r Dateien\r\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("EConvertError: Ung\xfcltiges Argument zum Codieren des Datums\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace rwpm
