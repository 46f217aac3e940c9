// The length of a path as the system's limit for file names counts it.
#pragma once

#include <cstddef>
#include <string>

namespace rwpm {

/// The length of `path` (bytes as typed) in the units that the limit of 259 characters for a
/// result file's name counts: bytes on Linux, UTF-16 characters on Windows.
size_t PathLength(const std::string& path);

}  // namespace rwpm
