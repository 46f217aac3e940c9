// An HDF5 hour's file opened by the library from the bytes in memory, whatever gave them (a
// file, an inflated file, an archive member), and nothing else: no copy of them, no plugin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hdf5/handles.h"

namespace rwpm::hdf5 {

/// The library's access list for a reader's file images, made at its first image and closed
/// with the reader; the library keeps where it is, so it stays put.
struct ImageAccess {
  ImageAccess() = default;
  ~ImageAccess();
  ImageAccess(const ImageAccess&) = delete;
  ImageAccess& operator=(const ImageAccess&) = delete;

  void* image = nullptr;  // the image being opened
  hid_t list = -1;        // the list's identifier, none yet below 0
};

/// Fails the hour with io_code::kHdf5NotRw for a file larger than kHourMaxImage, its reason told.
[[noreturn]] void RefuseTooLarge();

/// The file image `bytes` (`size` bytes) opened read-only through `access`, under the library's
/// lock, which the caller holds. `name` tells it apart from the images that other threads have
/// open: the library takes a second open of a name for the file already open under it. Fails
/// with io_code::kHdf5Damaged without the HDF5 signature or when the library can't open it,
/// kReadPastEnd when it is shorter than its superblock says, kHdf5NotRw (RefuseTooLarge) when it
/// is larger than an hour may be.
Handle OpenImage(const unsigned char* bytes, size_t size, const std::string& name,
                 ImageAccess& access);

}  // namespace rwpm::hdf5
