/*
 * Converts between geographic coordinates and metres on a plane centred on the north pole, and
 * builds such a projection from a "+key=value" definition string. ParseProjDef splits the string
 * into tokens, Parameter collects them in a ProjParameters, and Figure derives the axis and
 * eccentricity that the constructor needs. Whatever the projection could not honour gives an empty
 * result instead of an approximation. The constructor fixes one scale factor, which Forward
 * multiplies by and Inverse divides by. Angles are in degrees in the string and in radians
 * everywhere else.
 */
#include "hdf5/polar_stereographic.h"

#include <charconv>
#include <cmath>
#include <string>

namespace rwpm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;

}  // namespace

// e_ must be set before the body runs, because Conformal reads it. On a sphere with lat_ts at 60
// degrees, scale_ becomes a x 0.5 / 0.268 = 1.866 a.
PolarStereographic::PolarStereographic(double a, double e, double lat_ts, double lon_0,
                                       double x_0, double y_0)
    : e_(e), lon_0_(lon_0), x_0_(x_0), y_0_(y_0) {
  const double sin_ts = std::sin(lat_ts);
  const double m_ts = std::cos(lat_ts) / std::sqrt(1 - e * e * sin_ts * sin_ts);  // 14-15
  // At the pole itself, 21-33 takes the limit of m / t: Snyder 21-39 with k_0 = 1.
  scale_ = std::fabs(lat_ts - kPi / 2) < 1e-10
               ? 2 * a / std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e))
               : a * m_ts / Conformal(lat_ts);
}

// Falls from 1 at the equator to 0 at the north pole, so it serves as the distance from the pole
// before scaling.
double PolarStereographic::Conformal(double lat) const {
  const double es = e_ * std::sin(lat);
  return std::tan(kPi / 4 - lat / 2) / std::pow((1 - es) / (1 + es), e_ / 2);
}

PlanePoint PolarStereographic::Forward(GeoPoint p) const {
  const double rho = scale_ * Conformal(p.lat);
  // Needs no wrapping to one turn, since only its sine and cosine are used.
  const double dlon = p.lon - lon_0_;
  return {x_0_ + rho * std::sin(dlon), y_0_ - rho * std::cos(dlon)};
}

// 7-9 converges to the last bit within five steps for the earth's eccentricity; on a sphere the
// first step is exact.
GeoPoint PolarStereographic::Inverse(PlanePoint p) const {
  const double x = p.x - x_0_;
  const double y = p.y - y_0_;
  const double t = std::hypot(x, y) / scale_;
  // The sphere's answer, from which the steps below start.
  double lat = kPi / 2 - 2 * std::atan(t);
  for (int i = 0; i < 15 && e_ != 0; ++i) {
    const double es = e_ * std::sin(lat);
    const double next = kPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), e_ / 2));
    const bool done = std::fabs(next - lat) < 1e-15;
    lat = next;
    if (done) break;
  }
  // The longitude lies within half a turn of lon_0_ and is not wrapped, so it can pass 180
  // degrees.
  return {lon_0_ + std::atan2(x, -y), lat};
}

namespace {

// An empty optional means the key was not given, which is how repeats are noticed and defaults
// chosen. Without +units the plane is in metres.
struct ProjParameters {
  bool stere = false, metres = true;
  std::optional<double> lat_0, lat_ts, k_0, lon_0, x_0, y_0, a, b, rf, R;
  std::optional<std::string> ellps;
};

bool Number(std::string_view text, std::optional<double>& out) {
  double value = 0;
  // The whole text must be used up: "10x" stops at the x and is refused. from_chars also accepts
  // "inf" and "nan", hence the finite check. A field already filled refuses a second value and
  // keeps its first.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value) ||
      out) {
    return false;
  }
  out = value;
  return true;
}

// One "+key=value" or "+key"; false for anything the projection would have to ignore or can't do.
bool Parameter(std::string_view key, std::string_view value, ProjParameters& p) {
  if (key == "proj") return p.stere = value == "stere";
  if (key == "units") return p.metres = value == "m";
  if (key == "no_defs") return value.empty();
  if (key == "ellps") {
    if (p.ellps || (value != "WGS84" && value != "GRS80")) return false;
    p.ellps = std::string(value);
    return true;
  }
  struct {
    const char* name;
    std::optional<double> ProjParameters::*field;
  } const numbers[] = {{"lat_0", &ProjParameters::lat_0}, {"lat_ts", &ProjParameters::lat_ts}, {"k_0", &ProjParameters::k_0},
                       {"lon_0", &ProjParameters::lon_0},   {"x_0", &ProjParameters::x_0},
                       {"y_0", &ProjParameters::y_0},       {"a", &ProjParameters::a},
                       {"b", &ProjParameters::b},           {"rf", &ProjParameters::rf},
                       {"R", &ProjParameters::R}};
  for (const auto& n : numbers) {
    if (key == n.name) return Number(value, p.*n.field);
  }
  return false;
}

// The semi-major axis and the eccentricity, if the figure is given once and is a real one.
std::optional<std::pair<double, double>> Figure(const ProjParameters& p) {
  const int given = (p.R ? 1 : 0) + (p.a ? 1 : 0) + (p.ellps ? 1 : 0);
  // b and rf only shape an ellipsoid given by a, and exclude each other; a alone is a sphere.
  if (given != 1 || (p.b && p.rf) || ((p.b || p.rf) && !p.a)) return std::nullopt;
  double a = 0, f = 0;
  if (p.R) {
    a = *p.R;
  } else if (p.ellps) {
    a = 6378137.0;  // the two differ in the flattening only
    f = 1 / (*p.ellps == "WGS84" ? 298.257223563 : 298.257222101);
  } else {
    a = *p.a;
    if (p.b) f = 1 - *p.b / a;
    // An rf of zero or less becomes -1, which the range check below refuses, as it does a b
    // greater than a.
    if (p.rf) f = *p.rf > 0 ? 1 / *p.rf : -1;
  }
  if (!(a > 0) || !(f >= 0 && f < 0.5)) return std::nullopt;
  // For a = 10 and b = 8, f is 0.2 and the eccentricity sqrt(0.2 x 1.8) = 0.6.
  return std::make_pair(a, std::sqrt(f * (2 - f)));
}

}  // namespace

std::optional<PolarStereographic> ParseProjDef(std::string_view projdef) {
  ProjParameters p;
  size_t at = 0;
  while (at < projdef.size()) {
    if (projdef[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = projdef.find(' ', at);
    if (end == std::string_view::npos) end = projdef.size();
    const std::string_view token = projdef.substr(at, end - at);
    at = end;
    if (token[0] != '+') return std::nullopt;
    const size_t equals = token.find('=');
    // The leading plus puts any equals sign at 1 or later, so the length can't wrap below zero.
    // "+lat_0=90" has it at 6, giving the five characters "lat_0".
    const std::string_view key = token.substr(1, equals == std::string_view::npos ? std::string_view::npos : equals - 1);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : token.substr(equals + 1);
    if (!Parameter(key, value, p)) return std::nullopt;
  }
  const auto figure = Figure(p);
  // A missing lat_0 also compares unequal to 90, so it has to be given, as does +proj=stere.
  if (!p.stere || p.lat_0 != 90.0 || !p.metres || !figure) return std::nullopt;
  // A scale factor goes with a projection true to scale at the pole only.
  if (p.k_0 && (p.lat_ts || *p.k_0 != 1)) return std::nullopt;
  const double lat_ts = p.lat_ts.value_or(90);
  if (!(lat_ts > 0 && lat_ts <= 90)) return std::nullopt;
  return PolarStereographic(figure->first, figure->second, lat_ts * kDegree,
                            p.lon_0.value_or(0) * kDegree, p.x_0.value_or(0), p.y_0.value_or(0));
}

}  // namespace rwpm
