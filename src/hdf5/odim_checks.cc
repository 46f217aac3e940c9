#include "hdf5/odim_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/failure.h"
#include "hdf5/handles.h"
#include "hdf5/hour_limits.h"
#include "hdf5/refusal.h"

namespace rwpm::hdf5 {

namespace {

// An hour is read from its own bytes only; the library follows links into other files.
constexpr char kOtherFile[] = "eine HDF5-Datei, die auf eine andere Datei verweist";

// The links on the way to what an hour's checks and cells are read from, each after the group
// that holds it.
constexpr const char* kLinksFollowed[] = {"/dataset1",       "/dataset1/what",
                                          "/dataset1/data1", "/dataset1/data1/what",
                                          "/dataset1/data1/data", "/where"};

// Every link on the way to what is read is a hard one, checked from the root down, so that the
// library never follows one: an external link opens the file it names, a user-defined one runs
// what its class says, and a soft one may lead through either. A link that is not there (or
// whose group is not) is left to the open that then fails.
void CheckOwnPaths(hid_t file) {
  for (const char* link : kLinksFollowed) {
    H5L_info_t info;
    if (H5Lget_info(file, link, &info, H5P_DEFAULT) < 0) continue;
    if (info.type != H5L_TYPE_HARD) Refuse(io_code::kHdf5Damaged, kOtherFile);
  }
}

// n as a whole number of tenths, if it is one (to a part in 10^9 of the double it came from).
std::optional<int64_t> Tenths(double n) {
  const double tenths = std::round(n * 10);
  if (!(std::fabs(tenths) <= 65535) || std::fabs(n * 10 - tenths) > 1e-9 * std::max(1.0, tenths)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(tenths);
}

// The word that a whole number between 0 and 65535 is, or -1 (no word is it).
int32_t Word(double n) { return n >= 0 && n <= 65535 && n == std::floor(n) ? static_cast<int32_t>(n) : -1; }

OdimScaling Product(hid_t f) {
  const auto conventions = Text(Group(f, "/"), "Conventions");
  Require(conventions && conventions->rfind("ODIM_H5/", 0) == 0, io_code::kHdf5NotRw);
  Require(Text(Group(f, "/dataset1/what"), "prodname") == "RW", io_code::kHdf5NotRw);
  const Handle what = Group(f, "/dataset1/data1/what");
  Require(Text(what, "quantity") == "ACRR", io_code::kHdf5NotRw);
  const auto gain = Number(what, "gain"), offset = Number(what, "offset");
  const auto nodata = Number(what, "nodata"), undetect = Number(what, "undetect");
  Require(gain && offset && nodata && undetect, io_code::kHdf5NotRw);
  const auto per_word = Tenths(*gain), base = Tenths(*offset);
  Require(per_word && base && *per_word > 0 && *base >= 0 && Word(*nodata) >= 0 &&
              Word(*undetect) >= 0,
          io_code::kHdf5NotRw);
  return {static_cast<uint32_t>(*per_word), static_cast<uint32_t>(*base),
          static_cast<uint16_t>(Word(*nodata)), static_cast<uint16_t>(Word(*undetect))};
}

void CheckEnd(hid_t f, const std::optional<HourStamp>& end) {
  const Handle what = Group(f, "/dataset1/what");
  const auto end_date = Text(what, "enddate");
  const auto end_time = Text(what, "endtime");
  Require(end && end_date && end_time && *end_date + *end_time == StatedEnd(*end) + "00",
          io_code::kHdf5OtherHour);
}

OdimGrid Grid(hid_t file) {
  const Handle where = Group(file, "/where");
  const auto projdef = Text(where, "projdef");
  const char* const names[] = {"xsize", "ysize", "xscale", "yscale", "UL_lon", "UL_lat"};
  double numbers[6];
  for (int i = 0; i < 6; ++i) {
    const auto n = Number(where, names[i]);
    Require(n.has_value(), io_code::kHdf5Grid);
    numbers[i] = *n;
  }
  Require(projdef.has_value(), io_code::kHdf5Grid);
  OdimGrid grid;
  grid.projdef = *projdef;
  grid.xsize = numbers[0];
  grid.ysize = numbers[1];
  grid.xscale = numbers[2];
  grid.yscale = numbers[3];
  grid.ul_lon = numbers[4];
  grid.ul_lat = numbers[5];
  Require(grid.xsize * grid.ysize <= static_cast<double>(kHourMaxCells), io_code::kHdf5Grid);
  return grid;
}

}  // namespace

OdimHeader CheckOdim(hid_t file, const std::optional<HourStamp>& end) {
  CheckOwnPaths(file);
  OdimHeader header;
  header.scaling = Product(file);
  CheckEnd(file, end);
  header.grid = Grid(file);
  return header;
}

}  // namespace rwpm::hdf5
