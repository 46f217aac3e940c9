// A whole run over a real day: the 24 hourly grids of 18 October 2022, turned into RW files,
// through the built program, and the result checked against their sum and read back with GDAL.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "support/child_process.h"
#include "support/gdal_reader.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int kSize = 900;
constexpr uint16_t kNoDataWord = 0x29C4;  // flag bits set: the program leaves the cell out

// An hourly ESRI ASCII grid of the sample data (tests/data): six header lines, then 900 rows from the north,
// values in the RW product's raw units, -1 for no data.
std::vector<int> ReadAsciiGrid(const std::string& path) {
  const std::string text = ReadFile(path);
  size_t pos = 0;
  for (int line = 0; line < 6; ++line) pos = text.find('\n', pos) + 1;
  std::vector<int> values;
  values.reserve(static_cast<size_t>(kSize) * kSize);
  const char* p = text.data() + pos;
  const char* const end = text.data() + text.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r')) ++p;
    if (p == end) break;
    int v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc()) throw std::runtime_error("bad value in " + path);
    values.push_back(v);
    p = r.ptr;
  }
  if (values.size() != static_cast<size_t>(kSize) * kSize) throw std::runtime_error(path);
  return values;
}

// The RW file of a grid: a text header ending in byte 3, then the rows from the south, each cell
// a little-endian word.
std::string RwFileOf(const std::vector<int>& grid, const std::string& hour) {
  std::string bytes = "RW18" + hour + "10000" + "1022BY1620140VS 3SW   2.28.1PR E-01INT  60GP 900x 900MS 0<>";
  bytes += '\x03';
  for (int row = kSize - 1; row >= 0; --row) {
    for (int col = 0; col < kSize; ++col) {
      const int v = grid[static_cast<size_t>(row) * kSize + col];
      const uint16_t word = v < 0 ? kNoDataWord : static_cast<uint16_t>(v);
      bytes += static_cast<char>(word & 0xff);
      bytes += static_cast<char>(word >> 8);
    }
  }
  return bytes;
}

TEST(RealDay, ResultIsTheSumOfTheDaysGrids) {
  TempDir dir;
  const std::string unpacked = dir.path() + "asc/";
  std::filesystem::create_directories(unpacked);
  const std::string untar = "tar xzf '" RWPM_SAMPLE_DATA "/RW-20221018-asc.tar.gz' -C '" + unpacked + "'";
  ASSERT_EQ(std::system(untar.c_str()), 0);

  std::vector<int64_t> sum(static_cast<size_t>(kSize) * kSize, 0);
  for (int hour = 0; hour < 24; ++hour) {
    const std::string hh = (hour < 10 ? "0" : "") + std::to_string(hour);
    const auto grid = ReadAsciiGrid(unpacked + "RW_20221018-" + hh + "50.asc");
    for (size_t i = 0; i < grid.size(); ++i) sum[i] += grid[i] < 0 ? 0 : grid[i];
    WriteFile(dir.path() + "rw/2022/10/raa01-rw_10000-221018" + hh + "50-dwd---bin",
              RwFileOf(grid, hh + "50"));
  }
  std::filesystem::remove_all(unpacked);

  const std::string out_dir = dir.path() + "out/";
  std::filesystem::create_directories(out_dir);
  const auto r = test::RunProgram(
      test::Answers(2022, 10, 18, 2022, 10, 19, dir.path() + "rw/", out_dir));
  const std::string result_path = out_dir + "Mittel_20221018_20221019.asc";
  std::string expected_tail;
  for (int hour = 0; hour < 24; ++hour) {
    const std::string hh = (hour < 10 ? "0" : "") + std::to_string(hour);
    expected_tail += dir.path() + "rw/2022/10/raa01-rw_10000-221018" + hh + "50-dwd---bin\r\n";
  }
  expected_tail += "Ausgabe Mittel: " + result_path + "\r\n";
  ASSERT_GE(r.out.size(), expected_tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - expected_tail.size()), expected_tail);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(test::ListDirectory(out_dir), (std::vector<std::string>{"Mittel_20221018_20221019.asc", "Mittel_20221018_20221019.prj"}));

  // One day: each value is the day's sum, rows from the north as in the hourly grids.
  const std::string file = ReadFile(result_path);
  std::string expected =
      "NCOLS 900\r\nNROWS 900\r\nXLLCORNER -523,4622\r\nYLLCORNER -4658,645\r\nCELLSIZE 1\r\n"
      "NODATA_VALUE -1\r\n";
  for (int64_t v : sum) expected += std::to_string(v) + " ";
  EXPECT_EQ(file.size(), expected.size());
  EXPECT_TRUE(file == expected) << "the result differs from the sum of the 24 grids";
  int64_t wet = 0;
  for (int64_t v : sum) wet += v > 0;
  EXPECT_GT(wet, 100000);  // the fixture is a rainy day, not a grid of zeros

  const auto python = test::PythonWithGdal();
  if (!python) {
    if (test::GdalRequired()) FAIL() << "GDAL's Python binding (python3-gdal) is missing";
    GTEST_SKIP() << "GDAL's Python binding (python3-gdal) is not installed";
  }
  const auto grid = test::ReadWithGdal(*python, result_path);
  EXPECT_EQ(grid.columns, 900);
  EXPECT_EQ(grid.rows, 900);
  EXPECT_DOUBLE_EQ(grid.geo_transform[0], -523.4622);
  EXPECT_DOUBLE_EQ(grid.geo_transform[3] + 900 * grid.geo_transform[5], -4658.645);
  EXPECT_DOUBLE_EQ(grid.geo_transform[1], 1.0);
  EXPECT_DOUBLE_EQ(grid.geo_transform[5], -1.0);
  ASSERT_EQ(grid.values.size(), sum.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < sum.size(); ++i) mismatches += grid.values[i] != sum[i];
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace rwpm
