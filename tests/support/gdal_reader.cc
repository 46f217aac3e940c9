#include "support/gdal_reader.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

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

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::optional<std::string> PythonWithGdal() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe =
        std::string(python) + " -c 'from osgeo import gdal' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return std::string(python);
  }
  return std::nullopt;
}

GdalGrid ReadWithGdal(const std::string& python, const std::string& path) {
  const std::string dump = path + ".gdal";
  const std::string command =
      python + " -c " + Quoted(kScript) + " " + Quoted(path) + " " + Quoted(dump);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("GDAL could not read " + path);
  const std::string bytes = ReadFile(dump);
  std::remove(dump.c_str());

  const size_t line_end = bytes.find('\n');
  if (line_end == std::string::npos) throw std::runtime_error("GDAL dump without header");
  GdalGrid grid;
  std::istringstream head(bytes.substr(0, line_end));
  head >> grid.columns >> grid.rows;
  for (double& g : grid.geo_transform) head >> g;
  head >> grid.nodata;
  const size_t count = (bytes.size() - line_end - 1) / 4;
  grid.values.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + line_end + 1 + 4 * i);
    grid.values[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                          static_cast<uint32_t>(p[2]) << 16 |
                                          static_cast<uint32_t>(p[3]) << 24);
  }
  return grid;
}

bool GdalRequired() {
  const char* v = std::getenv("RWPM_REQUIRE_GDAL");
  return v != nullptr && std::strcmp(v, "") != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace rwpm::test
