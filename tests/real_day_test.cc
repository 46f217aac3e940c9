// A whole run over a real day: the 24 hourly grids of 18 October 2022, turned into RW files,
// through the built program, and the result checked against their sum and read back with GDAL.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/child_process.h"
#include "support/gdal_reader.h"
#include "support/grid_diff.h"
#include "support/program.h"
#include "support/real_day.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(RealDay, ResultIsTheSumOfTheDaysGrids) {
  TempDir dir;
  const test::RealDay& day = test::TheRealDay();
  const std::vector<int64_t>& sum = day.sum;
  for (int hour = 0; hour < 24; ++hour) {
    WriteFile(dir.path() + "rw/2022/10/" + test::RealDayName(hour),
              day.files[static_cast<size_t>(hour)]);
  }

  const std::string out_dir = dir.path() + "out/";
  std::filesystem::create_directories(out_dir);
  const auto r = test::RunProgram(
      test::Answers(2022, 10, 18, 2022, 10, 19, dir.path() + "rw/", out_dir));
  const std::string result_path = out_dir + "Mittel_20221018_20221019.asc";
  std::string expected_tail;
  for (int hour = 0; hour < 24; ++hour) {
    expected_tail += dir.path() + "rw/2022/10/" + test::RealDayName(hour) + "\r\n";
  }
  expected_tail += "Ausgabe Mittel: " + result_path + "\r\n";
  ASSERT_GE(r.out.size(), expected_tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - expected_tail.size()), expected_tail);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(test::ListDirectory(out_dir), (std::vector<std::string>{"Mittel_20221018_20221019.asc", "Mittel_20221018_20221019.prj"}));

  // One day: each value is the day's sum, rows from the north as in the hourly grids.
  const std::string file = ReadFile(result_path);
  const std::string expected = test::RealDayResult();
  EXPECT_EQ(file.size(), expected.size());
  EXPECT_TRUE(test::SameResult(expected, file))
      << "the result differs from the sum of the 24 grids";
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
