// The signature that every HDF5 file begins with (its superblock's first bytes): what tells an
// hour's content as HDF5 and what the HDF5 reader requires before the library sees a byte.
#pragma once

#include <cstddef>

namespace rwpm {

constexpr char kHdf5Signature[] = "\x89HDF\r\n\x1a\n";
constexpr size_t kHdf5SignatureSize = sizeof kHdf5Signature - 1;

}  // namespace rwpm
