// The checks of an HDF5 hour's ODIM_H5 metadata: that it is RW of the hour its name says, on a
// grid, with its scaling; and that no link on the way to what is read leads out of the file.
#pragma once

#include <cstdint>
#include <optional>

#include <hdf5.h>

#include "core/hour_stamp.h"
#include "hdf5/grid_map.h"

namespace rwpm {

/// How an hour's stored words become 0.1 mm: w x per_word + base, and 0 for the words of nodata
/// and undetect.
struct OdimScaling {
  uint32_t per_word = 1, base = 0;
  uint16_t nodata = 65535, undetect = 0;
};

namespace hdf5 {

/// What an hour's metadata says that its reading needs.
struct OdimHeader {
  OdimScaling scaling;
  OdimGrid grid;
};

/// The checks of the open `file`, in the order in which a failure is told: every link on the way
/// to what is read a hard one (else io_code::kHdf5Damaged, with its reason); Conventions
/// ODIM_H5, prodname RW, quantity ACRR, gain and offset whole 0.1 mm, nodata and undetect whole
/// numbers of 0 to 65535 (else kHdf5NotRw); the end date and time `end`, "YYYYMMDDhhmm" (else
/// kHdf5OtherHour); /where's grid complete, of at most kHourMaxCells (else kHdf5Grid; GridMap
/// checks the rest of it).
OdimHeader CheckOdim(hid_t file, const std::optional<HourStamp>& end);

}  // namespace hdf5
}  // namespace rwpm
