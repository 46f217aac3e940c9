#include "walk/walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/failure.h"
#include "support/date_parts.h"
#include "support/fake_console.h"
#include "support/memory_files.h"
#include "support/program.h"
#include "support/run_fields.h"
#include "support/rw_files.h"
#include "support/shell.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::TempDir;

// The walk over an archive in a temporary directory. Each file made here holds one marker value
// in cell (1, 1), a distinct power of two, so the total of that cell tells which files were added.
class WalkTest : public testing::Test {
 protected:
  // The path of an hour's file under the archive root.
  std::string HourFile(const std::string& dir_part, const std::string& stamp, int minute) const {
    return root + dir_part + "raa01-rw_10000-" + stamp + std::to_string(minute) + "-dwd---bin";
  }
  void MakeFile(const std::string& file, uint16_t marker) {
    test::WriteFile(file, test::MakeRwFile("RW\3", {marker}));
  }
  // The walk's console lines, without their CR LF.
  std::vector<std::string> Walk(int year, int month, int day, int32_t days) {
    run->datumZeitstart = EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                                     static_cast<uint16_t>(day));
    run->AnzahlTage = days;
    if (run->Pfad.empty()) run->Pfad = root;
    io.out.clear();
    RunWalk(*run, con, DiskFiles());
    std::vector<std::string> lines;
    for (size_t begin = 0, end; (end = io.out.find("\r\n", begin)) != std::string::npos;
         begin = end + 2) {
      lines.push_back(io.out.substr(begin, end - begin));
    }
    return lines;
  }
  // The 24 lines of a day without files; `date` is the name's YYMMDD.
  std::vector<std::string> MissingDay(const std::string& dir_part, const std::string& date) const {
    std::vector<std::string> lines;
    for (int h = 0; h < 24; ++h) {
      lines.push_back("Fehler in: " + HourFile(dir_part, date + test::TwoDigits(h), 45));
    }
    return lines;
  }
  static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  TempDir dir;
  const std::string root = dir.path();
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  std::unique_ptr<test::RunFields> run = std::make_unique<test::RunFields>();
};

TEST_F(WalkTest, OneDayMinuteFiftyFirstThenFortyFive) {
  const std::string m = "2016/06/";
  MakeFile(HourFile(m, "16060100", 50), 1);
  MakeFile(HourFile(m, "16060101", 45), 2);  // only minute 45: used
  MakeFile(HourFile(m, "16060102", 50), 4);  // both: only minute 50
  MakeFile(HourFile(m, "16060102", 45), 8);
  mkdir(HourFile(m, "16060103", 50).c_str(), 0755);  // a directory counts as missing
  MakeFile(HourFile(m, "16060103", 45), 16);
  mkdir(HourFile(m, "16060104", 50).c_str(), 0755);
  mkdir(HourFile(m, "16060104", 45).c_str(), 0755);
  MakeFile(HourFile(m, "16060123", 50), 32);
  MakeFile(HourFile(m, "16060105", 55), 64);   // another minute is never looked for
  MakeFile(HourFile(m, "16060205", 50), 128);  // the next day, outside the period

  std::vector<std::string> expected = MissingDay(m, "160601");
  expected[0] = HourFile(m, "16060100", 50);
  expected[1] = HourFile(m, "16060101", 45);
  expected[2] = HourFile(m, "16060102", 50);
  expected[3] = HourFile(m, "16060103", 45);
  expected[23] = HourFile(m, "16060123", 50);
  run->Summe.Add(1, 1, 1000);  // cleared before the walk
  EXPECT_EQ(Walk(2016, 6, 1, 1), expected);
  // The sum is 55. Had hour 02 also taken its minute 45 file, it would be 63; the 64 and 128 of
  // the files outside the search would show in the same way.
  EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), 1u + 2 + 4 + 16 + 32);
}

TEST_F(WalkTest, EachDayUnderItsOwnYearAndMonth) {
  MakeFile(HourFile("2015/12/", "15123123", 50), 1);
  MakeFile(HourFile("2016/01/", "16010100", 50), 2);
  std::vector<std::string> expected =
      Join(MissingDay("2015/12/", "151231"), MissingDay("2016/01/", "160101"));
  // Lines run on across days: 23 is the last hour of 31 December, 24 the first of 1 January.
  expected[23] = HourFile("2015/12/", "15123123", 50);
  expected[24] = HourFile("2016/01/", "16010100", 50);
  EXPECT_EQ(Walk(2015, 12, 31, 2), expected);
  EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), 3u);
}

TEST_F(WalkTest, TwentyNinthOfFebruary) {
  EXPECT_EQ(Walk(2016, 2, 28, 2), Join(MissingDay("2016/02/", "160228"), MissingDay("2016/02/", "160229")));
  EXPECT_EQ(Walk(2015, 2, 28, 2), Join(MissingDay("2015/02/", "150228"), MissingDay("2015/03/", "150301")));
}

TEST_F(WalkTest, YearsBelowOneThousand) {
  // The directory has the year without leading zeros; the name has it from its 3rd digit on.
  EXPECT_EQ(Walk(100, 3, 1, 1), MissingDay("100/03/", "00301"));
  // A two-digit year has no 3rd digit, so the name's date is month and day alone.
  EXPECT_EQ(Walk(99, 3, 1, 1), MissingDay("99/03/", "0301"));
  EXPECT_EQ(Walk(1, 1, 1, 1), MissingDay("1/01/", "0101"));
  MakeFile(HourFile("999/03/", "9030107", 50), 5);
  std::vector<std::string> expected = MissingDay("999/03/", "90301");
  expected[7] = HourFile("999/03/", "9030107", 50);
  EXPECT_EQ(Walk(999, 3, 1, 1), expected);
  EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), 5u);
}

TEST_F(WalkTest, PfadWithoutItsFinalSeparatorIsUsedAsTyped) {
  MakeFile(HourFile("2016/06/", "16060100", 50), 1);
  const std::string typed = root.substr(0, root.size() - 1);  // "/tmp/rwpm-test-XXXXXX"
  run->Pfad = typed;
  std::vector<std::string> expected = MissingDay("2016/06/", "160601");
  // The path begins at position 11, behind "Fehler in: ". Without the final separator the year
  // joins the last directory's name, so the file made above isn't found and the total stays 0.
  for (std::string& line : expected) line.replace(11, root.size(), typed);
  EXPECT_EQ(Walk(2016, 6, 1, 1), expected);
  EXPECT_EQ(expected[0].substr(11, typed.size() + 4), typed + "2016");
  EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), 0u);
}

TEST_F(WalkTest, NoDaysNoLookups) {
  MakeFile(HourFile("2016/06/", "16060100", 50), 1);
  for (int32_t days : {0, -1, -100}) {
    // A value is put in before each round, so the 0 below proves that the sums are cleared even
    // when no day is walked.
    run->Summe.Add(1, 1, 9);
    EXPECT_EQ(Walk(2016, 6, 1, days), std::vector<std::string>{});
    EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), 0u);
  }
}

// The counts that the diagnostics report: every hour of the period once, found or missing, on
// one thread and with the compressed hours walked ahead; a walk counts from 0 again.
TEST_F(WalkTest, CountsEachHourFoundOrMissingOnce) {
  const std::string packed = HourFile("2016/06/", "16060100", 50);  // a day walked ahead
  MakeFile(packed, 1);
  MakeFile(HourFile("2016/06/", "16060101", 50), 2);
  test::Shell("gzip " + test::Quoted(packed));
  MakeFile(HourFile("2016/06/", "16060223", 45), 4);
  const struct {
    int32_t days;
    int64_t found, missing;
  } cases[] = {{1, 2, 22}, {2, 3, 45}, {3, 3, 69}, {0, 0, 0}, {-2, 0, 0}};
  for (int workers : {1, 4}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.days << " days on " << workers << " threads");
      run->datumZeitstart = EncodeDate(2016, 6, 1);
      run->AnzahlTage = c.days;
      run->Pfad = root;
      RunWalk(*run, con, workers);
      EXPECT_EQ(run->hours.Gefunden, c.found);
      EXPECT_EQ(run->hours.Fehlend, c.missing);
    }
  }
}

TEST_F(WalkTest, AFailingFileEndsTheWalk) {
  MakeFile(HourFile("2016/06/", "16060100", 50), 1);
  test::WriteFile(HourFile("2016/06/", "16060101", 50), "");
  try {
    Walk(2016, 6, 1, 1);
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 100);
  }
  // The failing hour's line is there because it precedes the reading; hour 02 has none, since the
  // walk ended.
  EXPECT_EQ(io.out, HourFile("2016/06/", "16060100", 50) + "\r\n" +
                        HourFile("2016/06/", "16060101", 50) + "\r\n");
}

// The line of an hour, found or missing, is written before its file is read.
TEST_F(WalkTest, HourLineThatCannotBeWritten) {
  // The missing hour has to come first, as the file made in the second round stays. In that round
  // the total of 0 shows that the file wasn't added before its line was written.
  for (bool found : {false, true}) {
    SCOPED_TRACE(found);
    if (found) MakeFile(HourFile("2016/06/", "16060100", 50), 1);
    io.write_error = 112;
    try {
      Walk(2016, 6, 1, 1);
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 112);
    }
    EXPECT_EQ(test::TotalAt(run->Summe, 1, 1), 0u);
  }
}

TEST(WalkProgram, EmptyRwFileFailsTheRun) {
  TempDir archive, out;
  const std::string first = archive.path() + "2016/06/raa01-rw_10000-1606010050-dwd---bin";
  const std::string empty = archive.path() + "2016/06/raa01-rw_10000-1606010145-dwd---bin";
  test::WriteFile(first, test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin"));
  test::WriteFile(empty, "");
  const auto r = test::RunProgram(test::Answers(2016, 6, 1, 2016, 6, 3, archive.path(), out.path()));
  // The tail reaches to the very end of the output, so it also proves that no hour after 01 was
  // shown, though the period goes on to 3 June.
  const std::string tail = " \r\n" + first + "\r\n" + empty +
                           "\r\nEInOutError: Versuch hinter dem Dateiende zu lesen\r\n";
  // With a shorter output the subtraction below would wrap round and substr would throw, so the
  // test stops here.
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.exit_status, 1);
}

// A month's plain tar of daily archives is indexed from its headers once a run, whether the
// run's threads plan its days or walk them: then only each day's archive is read, from its offset.
TEST(WalkMonthDays, TheMonthsTarIsIndexedOnceARun) {
  test::MemoryFiles files;
  const std::string root = "/r/", tar = root + "2016/RW-201606.tar";
  constexpr int kDays = 3;
  std::vector<test::PackedMember> days;
  for (int d = 1; d <= kDays; ++d) {
    const std::string date = "1606" + test::TwoDigits(d);
    days.push_back({"RW-20" + date + ".tar.gz",
                    test::TarBytes({{"raa01-rw_10000-" + date + "0050-dwd---bin",
                                     test::MakeRwFile("RW\3", {1})}},
                                   "gzip")});
  }
  files.Put(tar, test::TarBytes(days));
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
  Period period;
  period.datumZeitstart = EncodeDate(2016, 6, 1);
  period.AnzahlTage = kDays;
  SumGrid Summe;
  for (const int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    const size_t before = files.Opens(tar);
    const HourCounts counts = RunWalk(period, root, Summe, con, files, workers);
    EXPECT_EQ(counts.Gefunden, kDays);
    EXPECT_EQ(files.Opens(tar) - before, 1 + kDays);  // the index, then each day's archive
  }
}

}  // namespace
}  // namespace rwpm
