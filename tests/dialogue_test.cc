/*
 * Checks the console dialogue that asks for a start date, an end date and two paths, from two
 * sides. The DialogueProgram tests pipe answers through RunProgram and compare the printed bytes,
 * and for failing runs the exit status; the clock is real there, so the banner is matched by shape
 * and cut off before the comparison. The DialogueTest fixture calls RunDialogue in process at a
 * fixed time, which lets it compare the banner exactly and read the values left in its run fields.
 */
#include "dialogue.h"

#include <gtest/gtest.h>

#include <clocale>

#include "core/calendar.h"
#include "support/fake_console.h"
#include "support/program.h"
#include "support/run_fields.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::AfterBanner;
using test::Answers;
using test::FakeConsoleIo;
using test::RunProgram;
using test::TempDir;

// The literal is split after \xb6 because a hex escape takes in every hex digit that follows, and
// the c of "chten" is one.
const char kTitle[] =
    "Mittelwertbildung von 1h-RADOLAN RW bin\xc3\xa4r Dateien\r\n"
    "Ausgabe in ASCII Format f\xc3\xbcr ArcGIS Raster  (Version: 09.2016.1)\r\n"
    " \r\n"
    "Ab welchem Start-Datum (TT.MM.JJJJ) m\xc3\xb6" "chten Sie den Mittelwert bilden?\r\n"
    " \r\n";
// No line ends between the prompts: the answers are piped in, so no typed Enter shows up in the
// output.
const char kDatePrompts[] = "Jahr (JJJJ): Monat  (MM): Tag    (TT): ";
const char kEndQuestion[] =
    " \r\n"
    "Bis zu welchem End-Datum (TT.MM.JJJJ) m\xc3\xb6" "chten Sie den Mittelwert bilden?\r\n"
    " \r\n";

// The banner line, whose date and time are the clock's; '9' stands for any digit.
void ExpectBanner(const std::string& out) {
  const std::string pattern = "KALVENTOR  99.99.9999  99:99:99\r\n";
  // Keeps out[i] below in range. A failed ASSERT leaves only this helper, so the calling test
  // still goes on to its own checks.
  ASSERT_GE(out.size(), pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const bool ok = pattern[i] == '9' ? out[i] >= '0' && out[i] <= '9' : out[i] == pattern[i];
    ASSERT_TRUE(ok) << "banner: " << out.substr(0, pattern.size());
  }
}

// The example run: start 1 June 2016, end 3 June 2016, two paths, answers piped in.
TEST(DialogueProgram, ExampleRunByteForByte) {
  TempDir dir;
  const auto r = RunProgram(Answers(2016, 6, 1, 2016, 6, 3, dir.path(), dir.path()));
  ExpectBanner(r.out);
  const std::string expected = std::string(kTitle) + kDatePrompts + kEndQuestion + kDatePrompts +
                               "Betrachteter Zeitraum:\r\n"
                               "  von Datum: 01.06.2016\r\n"
                               "  bis Datum: 03.06.2016\r\n"
                               "Anzahl Tage: 2\r\n"
                               " \r\n"
                               "Daten-Pfad f\xc3\xbcr RW-Dateien (d:\\rw-format\\): "
                               "Daten-Pfad f\xc3\xbcr Ergebnis-Datei (d:\\rw-format\\): "
                               " \r\n";
  // Only the dialogue's part is compared, as the run goes on to print more; output that is too
  // short still compares unequal.
  EXPECT_EQ(AfterBanner(r.out).substr(0, expected.size()), expected);
}

// Runs that fail in the dialogue: everything after the title, and the status.
TEST(DialogueProgram, FailureLines) {
  const std::string start_prompts = std::string(kTitle) + kDatePrompts;
  const std::string convert = "EConvertError: Ung\xc3\xbcltiges Argument zum Codieren des Datums\r\n";
  const std::string number = "EInOutError: Ung\xc3\xbcltige numerische Eingabe\r\n";
  struct Case {
    const char* name;
    std::string input;
    std::string after_banner;
  };
  // A bad number stops the run at its own prompt, while a bad date shows only after all three
  // prompts, since it takes all three values. Input that ends early is no numeric error: the
  // remaining prompts still appear and the date then fails.
  const Case cases[] = {
      {"no number at the year", "abc\n6\n1\n", std::string(kTitle) + "Jahr (JJJJ): " + number},
      {"2016abc at the month", "2016\n2016abc\n1\n",
       std::string(kTitle) + "Jahr (JJJJ): Monat  (MM): " + number},
      {"lone minus at the day", "2016\n6\n-\n", start_prompts + number},
      {"29 February 2015", "2015\n2\n29\n", start_prompts + convert},
      {"year minus one", "-1\n6\n1\n", start_prompts + convert},
      {"empty input", "", start_prompts + convert},
      {"input ends within the start date", "2016\n6\n", start_prompts + convert},
      {"31 April as the end date", "2016\n6\n1\n2016\n4\n31\n",
       start_prompts + kEndQuestion + kDatePrompts + convert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunProgram(c.input);
    ExpectBanner(r.out);
    EXPECT_EQ(AfterBanner(r.out), c.after_banner);
    EXPECT_EQ(r.exit_status, 1);
  }
}

class DialogueTest : public testing::Test {
 protected:
  // The locale is process-wide, so TearDown sets it back for later tests. A failed ASSERT here
  // skips the test body.
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "test locale missing";
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Runs the dialogue on `input`; returns the output after the banner.
  std::string Dialogue(const std::string& input) {
    FakeConsoleIo io(input);
    Console con(io, ConsoleEncoding::Utf8());
    // Dates are day numbers with the time as a fraction, so + 0.5 is noon, the 12:00:00 of the
    // expected banner.
    RunDialogue(run, con, RegionalSettings::FromUser(), EncodeDate(2016, 12, 21) + 0.5);
    return io.out;
  }

  test::RunFields run;
};

TEST_F(DialogueTest, BannerAndValuesOfTheExampleRun) {
  const std::string out = Dialogue("2016\n6\n1\n2016\n6\n3\nd:\\rw-format\\\n  /out dir/ \n");
  EXPECT_EQ(out.substr(0, 33), "KALVENTOR  21.12.2016  12:00:00\r\n");
  // Days count from 30 December 1899. The end day itself is not counted: 42524 - 42522 = 2.
  EXPECT_EQ(run.datumZeitstart, 42522.0);
  EXPECT_EQ(run.datumZeitende, 42524.0);
  EXPECT_EQ(run.AnzahlTage, 2);
  EXPECT_EQ(run.Pfad, "d:\\rw-format\\");
  // Paths are kept as typed, blanks at both ends included.
  EXPECT_EQ(run.ZielPfad, "  /out dir/ ");
}

TEST_F(DialogueTest, DayCountsAndTheAnswersThatGiveThem) {
  struct Case {
    const char* input;
    int32_t days;
    const char* summary;
  };
  // Numbers wrap at 16 bits: 67552 - 65536 = 2016 and 65542 - 65536 = 6. Hex is accepted as 0x7E0
  // (2016), $6 or x3. A blank ends the number and the rest of its line is dropped, so "1 2 3" is
  // 1. An end before the start gives a negative count, not a failure.
  const Case cases[] = {
      {"2016\n6\n1\n2016\n6\n1\n", 0, "  bis Datum: 01.06.2016\r\nAnzahl Tage: 0\r\n"},
      {"2016\n6\n1\n2016\n5\n29\n", -3, "  bis Datum: 29.05.2016\r\nAnzahl Tage: -3\r\n"},
      {"+2016\n06\n1\n0x7E0\n$6\nx3\n", 2, "  bis Datum: 03.06.2016\r\nAnzahl Tage: 2\r\n"},
      {"67552\n65542\n1 2 3\n2016 7\n7\n1\n", 30, "  bis Datum: 01.07.2016\r\nAnzahl Tage: 30\r\n"},
      {"1\n1\n1\n9999\n12\n31\n", 3652058, "  bis Datum: 31.12.9999\r\nAnzahl Tage: 3652058\r\n"},
      {"999\n1\n5\n2016\n2\n29\n", 371506, "  bis Datum: 29.02.2016\r\nAnzahl Tage: 371506\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const std::string out = Dialogue(c.input);
    // All cases share one run object, so each dialogue has to overwrite the count of the case
    // before.
    EXPECT_EQ(run.AnzahlTage, c.days);
    EXPECT_NE(out.find(c.summary), std::string::npos) << out;
    // The path prompts follow whatever the count.
    EXPECT_NE(out.find("Daten-Pfad f\xc3\xbcr Ergebnis-Datei"), std::string::npos);
  }
}

TEST_F(DialogueTest, YearsBelowThousandKeepFourDigitsInTheDate) {
  const std::string out = Dialogue("999\n1\n5\n1000\n1\n5\n");
  EXPECT_NE(out.find("  von Datum: 05.01.0999\r\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace rwpm
