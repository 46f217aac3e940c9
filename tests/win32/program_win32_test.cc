// The Windows build run as a user's script runs it: answers piped in, output redirected, so both
// directions use the ANSI code page. The archive's paths use "\", and a typed name with umlauts
// must reach the file system as the same name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "core/period.h"
#include "hours/hour_content.h"
#include "platform/console_encoding.h"
#include "raster_writer.h"
#include "support/date_parts.h"
#include "support/fake_console.h"
#include "support/grid_diff.h"
#include "support/program.h"
#include "support/rw_files.h"
#include "support/temp_dir.h"
#include "support/win32_files.h"

namespace rwpm {
namespace {

using test::AfterBanner;
using test::Answers;
using test::InAnsiCodePage;
using test::RunProgram;
using test::TempDir;

// Starts the built program as a child process through RunProgram and checks its output, exit
// status and result file; the last test calls WriteResult directly with a fake console instead.
// Expected text is written here in UTF-8 and goes through InAnsiCodePage before it is compared, as
// do the piped answers. Each test works in its own TempDir, so inputs and results of one run can't
// reach another. The expected exit statuses tell the outcomes apart: 0 for a mean written, 2 when
// nothing was averaged, 1 for a runtime failure, 64 for refused options.
const char kRealFile[] = "raa01-rw_10000-1408030950-dwd---bin";

// The result file that the RW files give for a period of `days` days, worked out in this process.
std::string ExpectedResult(const std::vector<std::string>& files, int32_t days) {
  // The sums and the averaging come from the same functions that the other tests link, so a
  // comparison with this result shows that the program run agrees with them, not that their
  // arithmetic is right.
  auto Summe = std::make_unique<SumGrid>();
  auto readers = std::make_unique<HourReaders>();
  for (const std::string& rw : files) AddHourFile(DiskFiles(), rw, *readers, *Summe);
  std::string bytes;
  FormatRaster(*Summe, days, [&bytes](const char* data, size_t size) {
    bytes.append(data, size);
    return 0;
  });
  return bytes;
}

TEST(WindowsProgram, ExampleRunInTheAnsiCodePage) {
  // Must stand in the test body itself: the macro's FAIL and GTEST_SKIP return from the enclosing
  // function only.
  RWPM_NEED_GERMAN_REGION();
  TempDir dir;
  // "Müller\rw\" and "Müller\für\": typed in the ANSI code page, used as the same names.
  const std::string root = dir.path() + "M\xc3\xbcller\\rw\\";
  const std::string out = dir.path() + "M\xc3\xbcller\\f\xc3\xbcr\\";
  const std::string found = root + "2016\\06\\raa01-rw_10000-1606010050-dwd---bin";
  // Stored under minute 45 where the other file has minute 50, so the run has to accept both names
  // for an hour.
  const std::string only45 = root + "2016\\06\\raa01-rw_10000-1606021345-dwd---bin";
  test::WriteFile(found, test::RealRwFile(kRealFile));
  test::WriteFile(only45, test::RealRwFile(kRealFile));
  test::MakeDirectories(out);

  const auto r = RunProgram(InAnsiCodePage(Answers(2016, 6, 1, 2016, 6, 3, root, out)));
  std::string walk;
  // The end date is exclusive: 1 to 3 June gives two days, 48 hours and so 48 lines, two of them
  // naming a file that was found. An hour without a file is reported under its minute 45 name. The
  // stem puts a literal 0 before the day, so this loop works for days 1 to 9 only.
  for (int day = 1; day <= 2; ++day) {
    for (int h = 0; h < 24; ++h) {
      const std::string stem = root + "2016\\06\\raa01-rw_10000-16060" + std::to_string(day) + test::TwoDigits(h);
      if (day == 1 && h == 0) {
        walk += found + "\r\n";
      } else if (day == 2 && h == 13) {
        walk += only45 + "\r\n";
      } else {
        walk += "Fehler in: " + stem + "45-dwd---bin\r\n";
      }
    }
  }
  // Piped answers aren't echoed, so prompts that wait for input run together on one line. The
  // literals are split after \xb6 because the "c" of "chten" is a hex digit and would otherwise be
  // taken into the escape.
  const std::string expected =
      "Mittelwertbildung von 1h-RADOLAN RW bin\xc3\xa4r Dateien\r\n"
      "Ausgabe in ASCII Format f\xc3\xbcr ArcGIS Raster  (Version: 09.2016.1)\r\n"
      " \r\n"
      "Ab welchem Start-Datum (TT.MM.JJJJ) m\xc3\xb6" "chten Sie den Mittelwert bilden?\r\n"
      " \r\n"
      "Jahr (JJJJ): Monat  (MM): Tag    (TT):  \r\n"
      "Bis zu welchem End-Datum (TT.MM.JJJJ) m\xc3\xb6" "chten Sie den Mittelwert bilden?\r\n"
      " \r\n"
      "Jahr (JJJJ): Monat  (MM): Tag    (TT): Betrachteter Zeitraum:\r\n"
      "  von Datum: 01.06.2016\r\n"
      "  bis Datum: 03.06.2016\r\n"
      "Anzahl Tage: 2\r\n"
      " \r\n"
      "Daten-Pfad f\xc3\xbcr RW-Dateien (d:\\rw-format\\): "
      "Daten-Pfad f\xc3\xbcr Ergebnis-Datei (d:\\rw-format\\):  \r\n" +
      walk + "Ausgabe Mittel: " + out + "Mittel_20160601_20160603.asc\r\n";
  EXPECT_EQ(AfterBanner(r.out), InAnsiCodePage(expected));
  // The banner: the region's short date and long time, dd.MM.yyyy and HH:mm:ss.
  const std::string banner = r.out.substr(0, r.out.find("\r\n"));
  // An ASSERT, since the fixed indexes below need the full length: 11 characters of name and
  // spaces, 10 of date from index 11, 2 between, and 8 of time from index 23.
  ASSERT_EQ(banner.size(), 31u) << banner;
  EXPECT_EQ(banner.substr(0, 11), "KALVENTOR  ");
  EXPECT_EQ(banner[13], '.');
  EXPECT_EQ(banner[16], '.');
  EXPECT_EQ(banner[25], ':');
  EXPECT_EQ(banner[28], ':');
  EXPECT_EQ(r.exit_status, 0);

  EXPECT_TRUE(test::SameResult(ExpectedResult({found, only45}, 2),
                               test::ReadFile(out + "Mittel_20160601_20160603.asc")));
}

TEST(WindowsProgram, FailureLinesAndTheStatus) {
  TempDir dir;
  const std::string missing = dir.path() + "fehlt\\";
  const std::string convert = "EConvertError: Ung\xc3\xbcltiges Argument zum Codieren des Datums\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::string tail;
  };
  // Empty input passes all three prompts and fails only when the date is built. After Ctrl+Z the
  // day "1" isn't read, or 2016-06-01 would be a valid date. The two zero-day cases fix the order
  // of failures: a missing directory is reported before the division by zero days can fail.
  const Case cases[] = {
      {"no number at the year", "abc\n6\n1\n",
       "Jahr (JJJJ): EInOutError: Ung\xc3\xbcltige numerische Eingabe\r\n"},
      {"empty input", "", "Jahr (JJJJ): Monat  (MM): Tag    (TT): " + convert},
      {"Ctrl+Z ends the input", "2016\n6\x1a\n1\n", "Jahr (JJJJ): Monat  (MM): Tag    (TT): " + convert},
      {"zero days into a missing directory", Answers(2016, 6, 1, 2016, 6, 1, dir.path(), missing),
       "Ausgabe Mittel: " + missing + "Mittel_20160601_20160601.asc\r\n"
       "EInOutError: Ung\xc3\xbcltiger Dateiname - \r\n"},
      {"zero days", Answers(2016, 6, 1, 2016, 6, 1, dir.path(), dir.path()),
       "Ausgabe Mittel: " + dir.path() + "Mittel_20160601_20160601.asc\r\n"
       "EInvalidOp: Ung\xc3\xbcltige Gleitkommaoperation\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunProgram(InAnsiCodePage(c.input));
    const std::string tail = InAnsiCodePage(c.tail);
    // Guards the subtraction below, which is unsigned and would wrap if the output were shorter
    // than the tail.
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.exit_status, 1);
  }
}

// The answers given as options: the piped run's output and result, nothing read from standard
// input; a folder as typed with its "\\", or without it (one is appended).
TEST(WindowsProgram, OptionsGiveThePipedRunsOutput) {
  TempDir dir;
  const std::string root = dir.path() + "rw\\";
  const std::string found = root + "2016\\06\\raa01-rw_10000-1606010050-dwd---bin";
  test::WriteFile(found, test::RealRwFile(kRealFile));
  const std::string out = dir.path() + "out";
  test::MakeDirectories(out + "\\");
  const auto piped = RunProgram(InAnsiCodePage(Answers(2016, 6, 1, 2016, 6, 2, root, out + "\\")));
  const std::string result = out + "\\Mittel_20160601_20160602.asc";
  const std::string piped_result = test::ReadFile(result);
  // Both runs write to the same path, so the first result is kept in memory and the file emptied;
  // a second run that wrote nothing then can't pass.
  test::WriteFile(result, "");
  test::ProgramOptions options;
  options.args = {"--start", "2016-06-01", "--end", "2016-06-02", "--rw", root, "--out", out};
  // "x" is no number, so a run that still read the year from standard input would fail here.
  const auto given = RunProgram("x\n", options);
  EXPECT_EQ(AfterBanner(given.out), AfterBanner(piped.out));
  EXPECT_EQ(given.exit_status, piped.exit_status);
  EXPECT_EQ(given.exit_status, 0);
  // Compared as a bool so that a mismatch doesn't print both whole grids.
  EXPECT_TRUE(test::ReadFile(result) == piped_result) << "the results differ";

  options.args = {"--start", "2016-06-01", "--foo"};
  const auto refused = RunProgram("", options);
  EXPECT_EQ(refused.exit_status, 64);
  EXPECT_EQ(refused.out, "");
}

// With the end before the start the count is -2: no hour is averaged, yet the file is still
// written, its name keeping the dates in the order typed. A count of zero fails instead.
TEST(WindowsProgram, NegativeCountWritesAZeroGrid) {
  TempDir dir;
  const auto r = RunProgram(InAnsiCodePage(Answers(2016, 6, 3, 2016, 6, 1, dir.path(), dir.path())));
  EXPECT_EQ(r.exit_status, 2);  // nothing averaged
  const std::string result = test::ReadFile(dir.path() + "Mittel_20160603_20160601.asc");
  EXPECT_EQ(result.size(), 1620093u);
}

// The limit of 259 characters counts characters: a name with umlauts is longer in UTF-8 bytes.
TEST(WindowsResultName, LimitOf259CountsCharacters) {
  TempDir dir;
  const std::string outer = dir.path() + std::string(60, 'a');
  std::string umlauts;
  for (int i = 0; i < 100; ++i) umlauts += "\xc3\xbc";
  const std::string base = outer + "\\" + umlauts + "\\";
  const size_t base_chars = dir.path().size() + 60 + 1 + 100 + 1;  // the temp path is ASCII
  // 28 is the length of "Mittel_20160603_20160601.asc". With a temp path of 40 characters,
  // base_chars is 202 and inner 28, so the full name has exactly 259 characters, and 260 with one
  // more "b". The temp path has to be shorter than 68 characters, or nothing is left for inner.
  const size_t inner = 259 - base_chars - 1 - 28;                   // "<inner>\" and the name
  const std::string fits = base + std::string(inner, 'b') + "\\";
  const std::string too_long = base + std::string(inner + 1, 'b') + "\\";
  test::MakeDirectories(fits);
  // The directory exists in both cases, so only the length of the name can make the second one
  // fail.
  test::MakeDirectories(too_long);
  for (const auto& [ziel, code] : {std::pair{fits, 0}, std::pair{too_long, 3}}) {
    SCOPED_TRACE(code);
    const SumGrid Summe;
    Period period;
    period.datumZeitstart = EncodeDate(2016, 6, 3);
    period.datumZeitende = EncodeDate(2016, 6, 1);
    // Not zero, because a zero count raises a floating-point error that would hide the outcome for
    // the path.
    period.AnzahlTage = -2;
    test::FakeConsoleIo io("");
    Console con(io, ConsoleEncoding::Utf8());
    // Stays 0 when WriteResult throws nothing; an exception of another type isn't caught and fails
    // the test.
    int32_t got = 0;
    try {
      WriteResult(Summe, period, ziel, con);
    } catch (const EInOutError& e) {
      got = e.ErrorCode;
    }
    EXPECT_EQ(got, code);
    // Each umlaut takes two bytes, so the names have 359 and 360 bytes; a limit counted in bytes
    // would refuse both.
    EXPECT_GT((ziel + "Mittel_20160603_20160601.asc").size(), 259u);  // in bytes, beyond it
  }
}

}  // namespace
}  // namespace rwpm
