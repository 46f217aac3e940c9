// The polar stereographic projection of the north pole, on a sphere or an ellipsoid: the
// projection of the RW product grid and of the HDF5 composites' grid.
#pragma once

#include <optional>
#include <string_view>

namespace rwpm {

/// A point on the ellipsoid (or sphere) in radians, east and north positive.
struct GeoPoint {
  double lon = 0;
  double lat = 0;
};

/// A point of the projection's plane in metres, false easting and northing included.
struct PlanePoint {
  double x = 0;
  double y = 0;
};

/// The projection centred on the north pole, true to scale at latitude lat_ts (Snyder, Map
/// Projections: A Working Manual, USGS PP 1395, eq. 21-33, 21-34 and 7-9; with e = 0 they are
/// the sphere's 21-1 to 21-3). x points from the pole towards lon_0 + 90 degrees, y away from
/// lon_0.
class PolarStereographic {
 public:
  /// `a` the semi-major axis in metres, `e` the eccentricity (0 for a sphere), `lat_ts` and
  /// `lon_0` in radians, lat_ts above 0.
  PolarStereographic(double a, double e, double lat_ts, double lon_0, double x_0, double y_0);

  PlanePoint Forward(GeoPoint p) const;
  GeoPoint Inverse(PlanePoint p) const;

 private:
  double Conformal(double lat) const;  // Snyder's t, 15-9

  double e_, lon_0_, x_0_, y_0_;
  double scale_;  // rho = scale_ * t
};

/// The projection of a PROJ definition such as the HDF5 composites' `projdef`, or nothing when it
/// is not one that PolarStereographic computes exactly as PROJ does: `+proj=stere +lat_0=90`,
/// `+lat_ts` (above 0) or none with `+k_0`, `+lon_0`, `+x_0`, `+y_0`, the figure as `+R`, `+a`
/// with `+b` or `+rf`, or `+ellps=WGS84` or `GRS80`, `+units=m`, `+no_defs`; nothing else.
std::optional<PolarStereographic> ParseProjDef(std::string_view projdef);

}  // namespace rwpm
