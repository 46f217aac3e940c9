// How the parts of the HDF5 reader fail an hour: with the I/O code the user sees and, where the
// code alone does not tell why, the reason for standard error.
#pragma once

#include <cstdint>

#include "core/failure.h"

namespace rwpm::hdf5 {

/// Fails the hour with `code` unless `ok`.
inline void Require(bool ok, int32_t code) {
  if (!ok) IoCheck(code);
}

/// Fails the hour with `code` and, on standard error, `grund`: what the code alone does not tell.
[[noreturn]] inline void Refuse(int32_t code, const char* grund) {
  EInOutError failure(code);
  failure.Grund = grund;
  throw failure;
}

}  // namespace rwpm::hdf5
