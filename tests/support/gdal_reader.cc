/*
 * Runs short Python scripts in a separate interpreter and parses what they leave in a scratch file
 * beside the input. ReadWithGdal gets a text header followed by raw integers, while both placement
 * calls go through Place and get plain text. A Python error ends the interpreter with a non-zero
 * status, which becomes an exception here. The scratch file is named after the input, so the
 * input's directory must be writable, and two calls of the same kind on one path must not overlap.
 */
#include "support/gdal_reader.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace rwpm::test {
namespace {

// Writes the size, the geotransform and the nodata value as a text line, then the values as
// little-endian 32-bit integers.
const char kScript[] =
    "import sys\n"
    "from osgeo import gdal\n"
    "gdal.UseExceptions()\n"
    "ds = gdal.Open(sys.argv[1])\n"
    "band = ds.GetRasterBand(1)\n"
    "a = band.ReadAsArray().astype('<i4')\n"
    "head = [ds.RasterXSize, ds.RasterYSize] + list(ds.GetGeoTransform()) + [band.GetNoDataValue()]\n"
    "with open(sys.argv[2], 'wb') as out:\n"
    "    out.write((' '.join(repr(v) for v in head) + '\\n').encode())\n"
    "    out.write(a.tobytes())\n";

// Both print the PROJ parameters on one line, then the five points' longitudes and latitudes.
const char kGdalPlacement[] =
    "import sys\n"
    "from osgeo import gdal, osr\n"
    "gdal.UseExceptions()\n"
    "ds = gdal.Open(sys.argv[1])\n"
    "srs = ds.GetSpatialRef()\n"
    "if srs is None: sys.exit('no coordinate system')\n"
    "print(srs.ExportToProj4().replace(' +no_defs', '').strip())\n"
    "wgs84 = osr.SpatialReference()\n"
    "wgs84.ImportFromEPSG(4326)\n"
    "wgs84.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)\n"
    "to_wgs84 = osr.CoordinateTransformation(srs, wgs84)\n"
    "x0, dx, _, y0, _, dy = ds.GetGeoTransform()\n"
    "x1, y1 = x0 + dx * ds.RasterXSize, y0 + dy * ds.RasterYSize\n"
    "for x, y in [(x0, y1), (x1, y1), (x1, y0), (x0, y0), ((x0 + x1) / 2, (y0 + y1) / 2)]:\n"
    "    print(*to_wgs84.TransformPoint(x, y)[:2])\n";

// Lists the points in the same order as the GDAL script, so an index into `lon_lat` means the same
// point whichever library placed the grid.
const char kRasterioPlacement[] =
    "import sys\n"
    "import rasterio\n"
    "from rasterio.warp import transform\n"
    "with rasterio.open(sys.argv[1]) as ds:\n"
    "    print(' '.join('+%s=%s' % kv for kv in ds.crs.to_dict().items() if kv[0] != 'no_defs'))\n"
    "    b = ds.bounds\n"
    "    xs = [b.left, b.right, b.right, b.left, (b.left + b.right) / 2]\n"
    "    ys = [b.bottom, b.bottom, b.top, b.top, (b.bottom + b.top) / 2]\n"
    "    for lon, lat in zip(*transform(ds.crs, 'EPSG:4326', xs, ys)):\n"
    "        print(lon, lat)\n";


Placement Place(const std::string& python, const char* script, const std::string& path) {
  const std::string dump = path + ".placement";
  const std::string command =
      python + " -c " + Quoted(script) + " " + Quoted(path) + " > " + Quoted(dump);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("could not place " + path);
  std::istringstream text(ReadFile(dump));
  // The dump is already in memory, so it goes before the parsing, and a parse that throws leaves
  // no file behind.
  std::remove(dump.c_str());
  Placement p;
  // The PROJ parameters contain spaces, so the line is taken whole; the >> below then skips the
  // line breaks between the ten numbers.
  std::getline(text, p.proj);
  for (auto& point : p.lon_lat) text >> point[0] >> point[1];
  // A missing or unreadable number leaves the stream failed, so this one test covers all five
  // points, and an empty dump too.
  if (!text) throw std::runtime_error("placement of " + path + " incomplete");
  return p;
}

}  // namespace

Placement PlaceWithGdal(const std::string& python, const std::string& path) {
  return Place(python, kGdalPlacement, path);
}

Placement PlaceWithRasterio(const std::string& python, const std::string& path) {
  return Place(python, kRasterioPlacement, path);
}

bool HasRasterio(const std::string& python) {
  return std::system((python + " -c 'import rasterio' >/dev/null 2>&1").c_str()) == 0;
}

std::optional<std::string> PythonWithGdal() { return PythonWith("from osgeo import gdal"); }

GdalGrid ReadWithGdal(const std::string& python, const std::string& path) {
  const std::string dump = path + ".gdal";
  const std::string command =
      python + " -c " + Quoted(kScript) + " " + Quoted(path) + " " + Quoted(dump);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("GDAL could not read " + path);
  const std::string bytes = ReadFile(dump);
  std::remove(dump.c_str());

  // The binary values may hold bytes equal to '\n', but the header comes first, so the first one
  // found is its end.
  const size_t line_end = bytes.find('\n');
  if (line_end == std::string::npos) throw std::runtime_error("GDAL dump without header");
  GdalGrid grid;
  std::istringstream head(bytes.substr(0, line_end));
  head >> grid.columns >> grid.rows;
  for (double& g : grid.geo_transform) head >> g;
  head >> grid.nodata;
  // The count comes from the bytes present, not from columns times rows, so a caller can compare
  // the two. With the line break at offset 40 of 65 bytes, 24 bytes remain, which is 6 values.
  const size_t count = (bytes.size() - line_end - 1) / 4;
  grid.values.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + line_end + 1 + 4 * i);
    // Put together from the low byte up, so the host's byte order does not matter: F1 D8 FF FF
    // becomes 0xFFFFD8F1, which is -9999. The bytes are widened to unsigned first, because
    // shifting a high byte left by 24 as an int could reach the sign bit.
    grid.values[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                          static_cast<uint32_t>(p[2]) << 16 |
                                          static_cast<uint32_t>(p[3]) << 24);
  }
  return grid;
}

bool GdalRequired() {
  const char* v = std::getenv("RWPM_REQUIRE_GDAL");
  // Unset, empty and "0" mean not required; any other text, even "no", means required.
  return v != nullptr && std::strcmp(v, "") != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace rwpm::test
