// The result file as a GIS reads it: GDAL's AAIGrid driver.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar.h"
#include "raster_writer.h"
#include "support/fake_console.h"
#include "support/gdal_reader.h"
#include "support/run_fields.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

// A result of a period from 18 Oct 2022, written where GDAL reads it.
class GdalRead : public testing::Test {
 protected:
  void SetUp() override {
    python = test::PythonWithGdal();
    if (!python) {
      if (test::GdalRequired()) FAIL() << "GDAL's Python binding (python3-gdal) is missing";
      GTEST_SKIP() << "GDAL's Python binding (python3-gdal) is not installed";
    }
    run.datumZeitstart = EncodeDate(2022, 10, 18);
    run.ZielPfad = dir.path();
  }
  void Write(int days) {
    run.datumZeitende = run.datumZeitstart + days;
    run.AnzahlTage = days;
    WriteResult(run, con);
  }

  std::optional<std::string> python;
  test::TempDir dir;
  test::RunFields run;
  test::FakeConsoleIo io{""};
  Console con{io, ConsoleEncoding::Utf8()};
};

// The corner of the header, "-523,4622" and "-4658,645", is read with its decimal commas.
TEST_F(GdalRead, ReadsTheGridItsCornerAndItsValues) {
  for (int y = 1; y <= 900; ++y) {
    for (int x = 1; x <= 900; ++x) run.Summe.Add(x, y, static_cast<uint64_t>((x * 7 + y * 13) % 5003));
  }
  run.Summe.Add(900, 1, 3 * 98280);
  Write(3);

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
      if (grid.values[static_cast<size_t>(row) * 900 + static_cast<size_t>(col)] != expected) {
        ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(grid.values.back(), 98280 + (900 * 7 + 13) % 5003 / 3);
}

// The .prj beside the result places the grid where the RADOLAN grid lies, in GDAL (as gdalwarp
// -t_srs EPSG:4326 would) and in rasterio alike.
TEST_F(GdalRead, PlacesTheGridByItsPrj) {
  Write(1);
  const std::string path = dir.path() + "Mittel_20221018_20221019.asc";

  const char kProj[] =
      "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +x_0=0 +y_0=0 +R=6370040 +units=km";
  // South-west, south-east, north-east, north-west corner, centre.
  const double kLonLat[5][2] = {{3.5889, 46.9526}, {14.6209, 47.0705}, {15.7208, 54.7405},
                                {2.0715, 54.5877}, {9.0, 51.0}};
  std::vector<std::pair<const char*, test::Placement>> readers = {
      {"GDAL", test::PlaceWithGdal(*python, path)}};
  if (test::HasRasterio(*python)) {
    readers.emplace_back("rasterio", test::PlaceWithRasterio(*python, path));
  } else if (test::GdalRequired()) {
    ADD_FAILURE() << "rasterio (python3-rasterio) is missing";
  }
  for (const auto& [reader, placement] : readers) {
    SCOPED_TRACE(reader);
    EXPECT_EQ(placement.proj, kProj);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(placement.lon_lat[i][0], kLonLat[i][0], 0.0005) << "point " << i;
      EXPECT_NEAR(placement.lon_lat[i][1], kLonLat[i][1], 0.0005) << "point " << i;
    }
  }
}

}  // namespace
}  // namespace rwpm
