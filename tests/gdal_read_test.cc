// The result file as a GIS reads it: GDAL's AAIGrid driver.
#include <gtest/gtest.h>

#include "calendar.h"
#include "raster_writer.h"
#include "support/fake_console.h"
#include "support/gdal_reader.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

// The corner of the header, "-523,4622" and "-4658,645", is read with its decimal commas.
TEST(GdalRead, ReadsTheGridItsCornerAndItsValues) {
  const auto python = test::PythonWithGdal();
  if (!python) {
    if (test::GdalRequired()) FAIL() << "GDAL's Python binding (python3-gdal) is missing";
    GTEST_SKIP() << "GDAL's Python binding (python3-gdal) is not installed";
  }
  test::TempDir dir;
  RunData run;
  run.datumZeitstart = EncodeDate(2022, 10, 18);
  run.datumZeitende = EncodeDate(2022, 10, 21);
  run.AnzahlTage = 3;
  run.ZielPfad = dir.path();
  for (int y = 1; y <= 900; ++y) {
    for (int x = 1; x <= 900; ++x) run.Summe.Add(x, y, static_cast<uint64_t>((x * 7 + y * 13) % 5003));
  }
  run.Summe.Add(900, 1, 3 * 98280);
  test::FakeConsoleIo io("");
  Console con(io, ConsoleEncoding::Utf8());
  WriteResult(run, con);

  const auto grid = test::ReadWithGdal(*python, dir.path() + "Mittel_20221018_20221021.asc");
  EXPECT_EQ(grid.columns, 900);
  EXPECT_EQ(grid.rows, 900);
  EXPECT_DOUBLE_EQ(grid.geo_transform[0], -523.4622);                             // west edge
  EXPECT_DOUBLE_EQ(grid.geo_transform[3] + 900 * grid.geo_transform[5], -4658.645);  // south
  EXPECT_DOUBLE_EQ(grid.geo_transform[1], 1.0);
  EXPECT_DOUBLE_EQ(grid.geo_transform[5], -1.0);
  EXPECT_EQ(grid.geo_transform[2], 0.0);
  EXPECT_EQ(grid.geo_transform[4], 0.0);
  EXPECT_EQ(grid.nodata, -1.0);
  ASSERT_EQ(grid.values.size(), 810000u);
  // GDAL's first row is the northern one, row 900 of the sum grid.
  size_t mismatches = 0;
  for (int row = 0; row < 900; ++row) {
    for (int col = 0; col < 900; ++col) {
      const auto expected = static_cast<int32_t>(test::TotalAt(run.Summe, col + 1, 900 - row) / 3);
      if (grid.values[static_cast<size_t>(row) * 900 + col] != expected) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(grid.values.back(), 98280 + (900 * 7 + 13) % 5003 / 3);
}

}  // namespace
}  // namespace rwpm
