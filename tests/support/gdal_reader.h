// An ESRI ASCII grid as GDAL reads it, through GDAL's Python binding (Debian's python3-gdal).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rwpm::test {

struct GdalGrid {
  int columns = 0, rows = 0;
  double geo_transform[6] = {};  // origin x, cell width, 0, origin y (north edge), 0, -cell height
  double nodata = 0;
  std::vector<int32_t> values;   // row by row from the north, as GDAL returns them
};

/// How to reach GDAL: the Python interpreter that has it, or nullopt when none does.
std::optional<std::string> PythonWithGdal();

/// Reads `path` with GDAL; throws when GDAL cannot open or read it.
GdalGrid ReadWithGdal(const std::string& python, const std::string& path);

/// Where a GIS puts a grid: its coordinate system as PROJ parameters (without +no_defs), and its
/// corners (south-west, south-east, north-east, north-west) and centre in degrees of longitude
/// and latitude (WGS 84).
struct Placement {
  std::string proj;
  double lon_lat[5][2] = {};
};

/// `path` placed by GDAL (the coordinate system it reads from the .prj beside it, transformed as
/// gdalwarp transforms) or by rasterio; throws when the library cannot open it.
Placement PlaceWithGdal(const std::string& python, const std::string& path);
Placement PlaceWithRasterio(const std::string& python, const std::string& path);

/// True when `python` has rasterio (Debian's python3-rasterio).
bool HasRasterio(const std::string& python);

/// True when the test run requires GDAL (CI sets RWPM_REQUIRE_GDAL), so a missing one fails.
bool GdalRequired();

}  // namespace rwpm::test
