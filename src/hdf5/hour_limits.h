// The limits of what an HDF5 hour may be, which every part of its reading holds it to.
#pragma once

#include <cstddef>

namespace rwpm {

/// The most cells an hour's grid may have: the real one's 1100 x 1200.
constexpr size_t kHourMaxCells = 1100 * 1200;
/// The pieces an hour's file is read in.
constexpr size_t kHourPiece = 256 * 1024;
/// The largest file an hour may be: one of the largest grid stored raw, its metadata within a
/// piece (the sample's take 20 KB). A larger one is refused before it is read whole.
constexpr size_t kHourMaxImage = 2 * kHourMaxCells + kHourPiece;

}  // namespace rwpm
