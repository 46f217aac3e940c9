#include "core/product_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace rwpm {
namespace {

using namespace product_grid;

// The number after `key` in `text` (up to the next blank, comma, bracket or line end), a decimal
// comma taken as the point; NaN when `key` is not there or no number follows.
double NumberAfter(std::string_view text, std::string_view key) {
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nan("");
  std::string number;
  for (size_t i = at + key.size(); i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == ']' || (c == ',' && !number.empty() && key.back() == ',')) break;
    number += c == ',' ? '.' : c;
  }
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  return end == number.c_str() || *end != '\0' ? std::nan("") : value;
}

// The header's and the .prj's texts say what the grid's numbers are: a change of either shows.
TEST(ProductGridTexts, SayTheGridsNumbers) {
  const std::string_view header = kAsciiHeader;
  EXPECT_EQ(NumberAfter(header, "NCOLS "), kColumns);
  EXPECT_EQ(NumberAfter(header, "NROWS "), kRows);
  EXPECT_DOUBLE_EQ(NumberAfter(header, "XLLCORNER ") * kFileUnitMetres, kWestMetres);
  EXPECT_DOUBLE_EQ(NumberAfter(header, "YLLCORNER ") * kFileUnitMetres, kSouthMetres);
  EXPECT_DOUBLE_EQ(NumberAfter(header, "CELLSIZE ") * kFileUnitMetres, kCellMetres);

  const std::string_view wkt = kProjectionWkt;
  EXPECT_EQ(NumberAfter(wkt, "SPHEROID[\"Sphere\","), kSphereRadiusMetres);
  EXPECT_EQ(NumberAfter(wkt, "PARAMETER[\"Central_Meridian\","), kCentralMeridianDegrees);
  EXPECT_EQ(NumberAfter(wkt, "PARAMETER[\"Standard_Parallel_1\","), kTrueLatitudeDegrees);
  EXPECT_EQ(NumberAfter(wkt, "PARAMETER[\"False_Easting\","), 0);
  EXPECT_EQ(NumberAfter(wkt, "PARAMETER[\"False_Northing\","), 0);
  EXPECT_EQ(NumberAfter(wkt, "UNIT[\"Kilometer\","), kFileUnitMetres);
  EXPECT_NE(wkt.find("PROJECTION[\"Stereographic_North_Pole\"]"), std::string_view::npos);
}

}  // namespace
}  // namespace rwpm
