#include "raster_writer.h"

#include <sys/stat.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/calendar.h"
#include "core/failure.h"
#include "run.h"
#include "support/child_process.h"
#include "support/fake_console.h"
#include "support/program.h"
#include "support/run_fields.h"
#include "support/temp_dir.h"
#include "support/traced_program.h"

namespace rwpm {
namespace {

using test::Answers;
using test::EndsWith;
using test::ListDirectory;
using test::ReadFile;
using test::RunProgram;
using test::TempDir;
using test::WriteFile;
using Names = std::vector<std::string>;

constexpr char kHeader[] =
    "NCOLS 900\r\nNROWS 900\r\nXLLCORNER -523,4622\r\nYLLCORNER -4658,645\r\nCELLSIZE 1\r\n"
    "NODATA_VALUE -1\r\n";
constexpr size_t kZeroFileSize = 1620093;
const char kName[] = "Mittel_20160601_20160603.asc";
const char kPrjName[] = "Mittel_20160601_20160603.prj";
const char kZeroDaysName[] = "Mittel_20160601_20160601.asc";
const char kOldContent[] = "older result\r\n";

// The values of a result file, in file order.
std::vector<std::string> Values(const std::string& file) {
  std::vector<std::string> values;
  size_t pos = sizeof kHeader - 1;
  while (pos < file.size()) {
    const size_t space = file.find(' ', pos);
    if (space == std::string::npos) {
      values.push_back("<no space after> " + file.substr(pos));
      break;
    }
    values.push_back(file.substr(pos, space - pos));
    pos = space + 1;
  }
  return values;
}

size_t Index(int x, int y) { return static_cast<size_t>(900 - y) * 900 + static_cast<size_t>(x - 1); }

TEST(ResultFileName, DatePartsOfTheName) {
  struct Case {
    uint16_t y1, m1, d1, y2, m2, d2;
    const char* name;
  };
  const Case cases[] = {
      {2016, 6, 1, 2016, 6, 3, "Mittel_20160601_20160603.asc"},
      {2016, 1, 5, 2016, 12, 31, "Mittel_20160105_20161231.asc"},
      {999, 1, 5, 1000, 10, 10, "Mittel_9990105_10001010.asc"},
      {1, 1, 1, 9999, 12, 31, "Mittel_10101_99991231.asc"},
      {2016, 6, 3, 2016, 6, 1, "Mittel_20160603_20160601.asc"},  // end before start
  };
  for (const Case& c : cases) {
    const double start = EncodeDate(c.y1, c.m1, c.d1), end = EncodeDate(c.y2, c.m2, c.d2);
    EXPECT_EQ(ResultFileName(start, end), c.name);
  }
}

class ResultFileTest : public testing::Test {
 protected:
  ResultFileTest() {
    run.datumZeitstart = EncodeDate(2016, 6, 1);
    run.datumZeitende = EncodeDate(2016, 6, 3);
    run.AnzahlTage = 2;
    run.ZielPfad = dir.path();
  }
  std::string Path() const { return dir.path() + kName; }
  std::string Announcement(const std::string& path) { return "Ausgabe Mittel: " + path + "\r\n"; }
  // The I/O code that WriteResult fails with, or 0.
  int32_t WriteFailure() {
    try {
      WriteResult(run, con);
    } catch (const EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  }

  TempDir dir;
  test::RunFields run;
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
};

TEST_F(ResultFileTest, AnnouncesAndWritesTheLayoutOfAZeroGrid) {
  WriteResult(run, con);
  EXPECT_EQ(io.out, Announcement(Path()));
  EXPECT_EQ(ListDirectory(dir.path()), (Names{kName, kPrjName}));
  EXPECT_EQ(ReadFile(dir.path() + kPrjName), kProjectionWkt);
  const std::string file = ReadFile(Path());
  ASSERT_EQ(file.size(), kZeroFileSize);
  EXPECT_EQ(file.substr(0, 93), kHeader);
  EXPECT_EQ(file.find_first_of("\r\n", 93), std::string::npos);
  EXPECT_EQ(file.back(), ' ');
  const auto values = Values(file);
  ASSERT_EQ(values.size(), 810000u);
  for (const auto& v : values) ASSERT_EQ(v, "0");
}

// Rows from north (y 900) to south, west to east; each total divided by the count, truncated.
TEST_F(ResultFileTest, ValuesInFileOrderTruncated) {
  run.Summe.Add(1, 900, 7);
  run.Summe.Add(2, 900, 5);
  run.Summe.Add(3, 900, 1);
  run.Summe.Add(900, 900, 9);
  run.Summe.Add(1, 899, 22);
  run.Summe.Add(450, 450, 2 * 98280 + 1);
  run.Summe.Add(900, 1, 2 * 4095 * 24);
  WriteResult(run, con);
  const auto values = Values(ReadFile(Path()));
  ASSERT_EQ(values.size(), 810000u);
  std::vector<std::string> expected(810000, "0");
  expected[0] = "3";
  expected[1] = "2";
  expected[2] = "0";
  expected[899] = "4";
  expected[900] = "11";
  expected[Index(450, 450)] = "98280";
  expected[809999] = "98280";
  EXPECT_EQ(values, expected);
}

// Short values come from a table, longer ones are converted: every length on both sides of the
// seam, up to the largest total, side by side in one row so a value that runs over its neighbour
// shows.
TEST_F(ResultFileTest, ValuesOfEveryLength) {
  run.AnzahlTage = 1;
  const uint64_t totals[] = {0,     9,      10,      99,         100,        999,
                             1000,  9999,   10000,   99999,      4294967296, 1,
                             12345, 100000, 9999999, UINT64_MAX, 7};
  std::vector<std::string> expected(810000, "0");
  int x = 1;
  for (uint64_t t : totals) {
    run.Summe.Add(x, 900, t);
    expected[Index(x, 900)] = std::to_string(t);
    ++x;
  }
  run.Summe.Add(900, 900, 4321);
  expected[Index(900, 900)] = "4321";
  run.Summe.Add(1, 899, 98765);
  expected[Index(1, 899)] = "98765";
  WriteResult(run, con);
  EXPECT_EQ(Values(ReadFile(Path())), expected);
}

// Rows of 20-digit values, the longest, preceded by 0 to 10 rows of single digits, so that some
// row starts a little less than its own length before the end of a piece: every piece stays
// within kRasterChunk and every value is whole.
TEST(FormatRaster, LongestRowsFitThePieces) {
  constexpr uint64_t kBig = 10000000000000000000u;  // 20 digits
  SumGrid grid;
  for (int y = 1; y <= 890; ++y) {
    for (int x = 1; x <= 900; ++x) grid.Add(x, y, kBig + static_cast<uint64_t>(x));
  }
  for (int short_rows = 10; short_rows >= 0; --short_rows) {
    SCOPED_TRACE(short_rows);
    std::string text;
    FormatRaster(grid, 1, [&text](const char* data, size_t size) {
      EXPECT_LE(size, kRasterChunk);
      text.append(data, size);
      return 0;
    });
    std::string expected = kHeader;
    for (int y = 900; y >= 1; --y) {
      for (int x = 1; x <= 900; ++x) {
        expected += y > 900 - short_rows ? "0" : std::to_string(kBig + static_cast<uint64_t>(x));
        expected += ' ';
      }
    }
    ASSERT_EQ(text, expected);
    if (short_rows > 0) {
      const int y = 900 - short_rows + 1;
      for (int x = 1; x <= 900; ++x) grid.Add(x, y, kBig + static_cast<uint64_t>(x));
    }
  }
}

// Around multiples of the day count, from small totals up to the largest that are divided in
// floating point and beyond, the value is the integer quotient: never one less, as a product
// with the count's reciprocal gives for 49 / 49, 98 / 49 and 3652424 / 3652424.
TEST_F(ResultFileTest, QuotientsAroundMultiplesOfTheDayCount) {
  for (int32_t days : {1, 2, 3, 7, 31, 49, 365, 3652424}) {
    SCOPED_TRACE(days);
    run.Summe.Clear();
    run.AnzahlTage = days;
    const uint64_t d = static_cast<uint64_t>(days);
    const uint64_t limit = uint64_t{1} << 53;
    std::vector<std::string> expected(810000, "0");
    int x = 1;
    for (uint64_t base : {d, d * 2, d * 5, limit / d * d, (limit / d - 1) * d,
                          (limit / d + 1) * d, (uint64_t{1} << 62) / d * d}) {
      for (uint64_t total : {base - 1, base, base + 1}) {
        run.Summe.Add(x, 900, total);
        expected[Index(x, 900)] = std::to_string(total / d);
        ++x;
      }
    }
    WriteResult(run, con);
    EXPECT_EQ(Values(ReadFile(Path())), expected);
  }
}

TEST_F(ResultFileTest, NegativeCountGivesZeroEverywhere) {
  run.AnzahlTage = -1;
  run.Summe.Add(1, 900, 7);
  WriteResult(run, con);
  const std::string file = ReadFile(Path());
  EXPECT_EQ(file.size(), kZeroFileSize);
  EXPECT_EQ(file.substr(93, 4), "0 0 ");
}

TEST_F(ResultFileTest, ZeroDaysFailsAtTheFirstCellAndKeepsTheOlderFile) {
  run.AnzahlTage = 0;
  WriteFile(Path(), kOldContent);
  try {
    WriteResult(run, con);
    ADD_FAILURE() << "no failure";
  } catch (const EInvalidOp& e) {
    EXPECT_STREQ(e.ClassName(), "EInvalidOp");
  }
  EXPECT_EQ(io.out, Announcement(Path()));
  EXPECT_EQ(ListDirectory(dir.path()), Names{kName});
  EXPECT_EQ(ReadFile(Path()), kOldContent);
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The .prj takes the result's mode, whatever an older .prj had.
TEST_F(ResultFileTest, ReplacesAnOlderFileKeepingItsMode) {
  WriteFile(Path(), kOldContent);
  WriteFile(dir.path() + kPrjName, kOldContent);
  ASSERT_EQ(chmod(Path().c_str(), 0604), 0);
  ASSERT_EQ(chmod((dir.path() + kPrjName).c_str(), 0600), 0);
  WriteResult(run, con);
  EXPECT_EQ(ModeOf(Path()), 0604u);
  EXPECT_EQ(ModeOf(dir.path() + kPrjName), 0604u);
  EXPECT_EQ(ReadFile(Path()).size(), kZeroFileSize);
  EXPECT_EQ(ReadFile(dir.path() + kPrjName), kProjectionWkt);
  EXPECT_EQ(ListDirectory(dir.path()), (Names{kName, kPrjName}));
}

// With umask 0 a plain create gives 0666: a file made with less would not show under 027.
TEST_F(ResultFileTest, NewFilesGetTheModeOfAPlainCreate) {
  const std::pair<mode_t, mode_t> cases[] = {{0, 0666}, {027, 0640}, {077, 0600}};
  for (const auto& [mask, mode] : cases) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(Path());
    std::filesystem::remove(dir.path() + kPrjName);
    const mode_t saved = umask(mask);
    WriteResult(run, con);
    umask(saved);
    EXPECT_EQ(ModeOf(Path()), mode);
    EXPECT_EQ(ModeOf(dir.path() + kPrjName), mode);
  }
}

// Where the result may not be written, its .prj is not written either; a .prj that may not be
// written fails the run as the result would, and the older result stays.
TEST_F(ResultFileTest, RefusedNameWritesNeitherFile) {
  std::filesystem::create_directories(dir.path() + "asc_taken/" + kName);
  std::filesystem::create_directories(dir.path() + "prj_taken/" + kPrjName);
  WriteFile(dir.path() + "prj_taken/" + kName, kOldContent);
  for (const char* sub : {"asc_taken/", "prj_taken/"}) {
    SCOPED_TRACE(sub);
    run.ZielPfad = dir.path() + sub;
    EXPECT_EQ(WriteFailure(), 5);
  }
  EXPECT_EQ(ListDirectory(dir.path() + "asc_taken/"), Names{kName});
  EXPECT_EQ(ListDirectory(dir.path() + "prj_taken/"), (Names{kName, kPrjName}));
  EXPECT_EQ(ReadFile(dir.path() + "prj_taken/" + kName), kOldContent);
}

// The path is the result directory as typed, followed directly by the name.
TEST_F(ResultFileTest, NameIsGluedToAPathWithoutSeparator) {
  run.ZielPfad = dir.path() + "out";
  WriteResult(run, con);
  EXPECT_EQ(io.out, Announcement(dir.path() + "out" + kName));
  EXPECT_EQ(ListDirectory(dir.path()),
            (Names{std::string("out") + kName, std::string("out") + kPrjName}));
}

// 259 bytes are the longest name; one more fails before any file is touched, even where the
// directory exists.
TEST_F(ResultFileTest, NameOf260BytesFailsWithCode3) {
  const std::string outer = dir.path() + std::string(100, 'a') + "/";
  const size_t inner = 259 - outer.size() - 1 - (sizeof kName - 1);
  const std::string fits = outer + std::string(inner, 'b') + "/";
  const std::string too_long = outer + std::string(inner + 1, 'b') + "/";
  std::filesystem::create_directories(fits);
  std::filesystem::create_directories(too_long);
  ASSERT_EQ((fits + kName).size(), 259u);

  run.ZielPfad = fits;
  EXPECT_EQ(WriteFailure(), 0);
  EXPECT_EQ(ListDirectory(fits), (Names{kName, kPrjName}));

  io.out.clear();
  run.ZielPfad = too_long;
  EXPECT_EQ(WriteFailure(), 3);
  EXPECT_EQ(io.out, Announcement(too_long + kName));
  EXPECT_EQ(ListDirectory(too_long), Names{});
}

// The result through the built program; its failures are rows of the fault table.
class ResultProgramTest : public testing::Test {
 protected:
  std::string Input(int days, const std::string& ziel_pfad) {
    return Answers(2016, 6, 1, 2016, 6, 1 + days, dir.path() + "rw/", ziel_pfad);
  }
  TempDir dir;
};

// A period without any file: the result is written all the same, and the status says that
// nothing was averaged.
TEST_F(ResultProgramTest, NormalRunEndsWithTheAnnouncementAndStatus2WithoutHours) {
  const auto r = RunProgram(Input(2, dir.path()));
  EXPECT_TRUE(EndsWith(r.out, "Ausgabe Mittel: " + dir.path() + kName + "\r\n")) << r.out;
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_EQ(ListDirectory(dir.path()), (Names{kName, kPrjName}));
}

TEST_F(ResultProgramTest, EmptyResultPathWritesIntoTheWorkingDirectory) {
  test::ProgramOptions options;
  options.working_directory = dir.path();
  const auto r = RunProgram(Answers(2016, 6, 3, 2016, 6, 1, dir.path() + "rw/", ""), options);
  EXPECT_TRUE(EndsWith(r.out, "Ausgabe Mittel: Mittel_20160603_20160601.asc\r\n")) << r.out;
  EXPECT_EQ(r.exit_status, 2);  // an end before the start: nothing averaged
  EXPECT_EQ(ReadFile(dir.path() + "Mittel_20160603_20160601.asc").size(), kZeroFileSize);
}

}  // namespace
}  // namespace rwpm
