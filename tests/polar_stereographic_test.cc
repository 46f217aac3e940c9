/*
 * Checks which projection strings ParseProjDef accepts and that the projection it returns can be
 * undone. The first test looks only at whether a value comes back; the second sends points through
 * Forward and then Inverse, comparing the two directions with each other, not with coordinates
 * from elsewhere.
 */
#include "hdf5/polar_stereographic.h"

#include <gtest/gtest.h>

namespace rwpm {
namespace {

// Radians in one degree: Forward takes and Inverse gives radians, while the test steps and
// compares in degrees.
constexpr double kDegree = 3.14159265358979323846 / 180;

// A refused string gives an empty optional. Parameters that change nothing are let through: +k_0=1
// and +units=m are mapped, +k_0=0.9 and +units=km are not.
TEST(ProjDef, WhatIsMappedAndWhatIsRefused) {
  const struct {
    const char* projdef;
    bool mapped;
  } cases[] = {
      {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +R=6370040", true},
      {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +ellps=WGS84 +x_0=1 +y_0=-2 +units=m", true},
      {"  +proj=stere +lat_0=90.0 +ellps=GRS80 +k_0=1  ", true},
      {"+proj=stere +lat_0=90 +a=6378137 +rf=298.257223563", true},
      {"+proj=stere +lat_0=90 +lat_ts=60 +a=6370040", true},             // +a alone: a sphere
      {"+proj=stere +lat_0=-90 +lat_ts=-60 +R=6370040", false},          // the south pole
      {"+proj=stere +lat_0=52 +R=6370040", false},                       // an oblique aspect
      {"+proj=sterea +lat_0=90 +R=6370040", false},
      {"+proj=stere +lat_0=90 +lat_ts=60 +k_0=0.9 +R=6370040", false},  // PROJ ignores k_0
      {"+proj=stere +lat_0=90 +units=km +R=6370040", false},
      {"+proj=stere +lat_0=90 +R=6370040 +towgs84=1,2,3", false},
      {"+proj=stere +lat_0=90 +R=6370040 +ellps=WGS84", false},         // two figures
      {"+proj=stere +lat_0=90 +b=6356752", false},                       // no semi-major axis
      {"+proj=stere +lat_0=90 +R=-1", false},
      {"+proj=stere +lat_0=90 +lat_ts=60x +R=6370040", false},
      {"+proj=stere +lat_0=90 +lat_ts=60 +lat_ts=50 +R=6370040", false},
      {"+proj=stere +lat_0=90 +lat_ts=0 +R=6370040", false},
      {"proj=stere +lat_0=90 +R=6370040", false},
      {"+proj=stere +lat_0=90", false},                                  // PROJ's default figure
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProjDef(c.projdef).has_value(), c.mapped) << c.projdef;
}

// The inverse undoes the forward projection on the sphere and on the ellipsoid, over the area
// that the grids cover and beyond.
TEST(PolarStereographic, InverseUndoesForward) {
  for (const char* projdef : {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +R=6370040",
                              "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +ellps=WGS84 "
                              "+x_0=543196.8 +y_0=3622588.8",
                              "+proj=stere +lat_0=90 +ellps=WGS84"}) {
    // Dereferenced without a check, so each string above must be one that ParseProjDef maps.
    const PolarStereographic p = *ParseProjDef(projdef);
    // Stops short of the pole, where all longitudes meet in one point and none could be recovered.
    for (double lat = 30; lat <= 89.5; lat += 0.5) {
      // Stays far from 180 degrees, where the same meridian may come back with the other sign.
      for (double lon = -30; lon <= 50; lon += 0.7) {
        const GeoPoint back = p.Inverse(p.Forward({lon * kDegree, lat * kDegree}));
        // 1e-10 degrees of latitude is about a hundredth of a millimetre on the ground.
        ASSERT_NEAR(back.lon / kDegree, lon, 1e-10) << projdef << " " << lat;
        ASSERT_NEAR(back.lat / kDegree, lat, 1e-10) << projdef << " " << lon;
      }
    }
  }
}

}  // namespace
}  // namespace rwpm
