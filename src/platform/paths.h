// How the file system writes and counts paths.
#pragma once

#include <cstddef>
#include <string>

namespace rwpm {

/// The separator of directories in the paths that the program builds itself: "/" on Linux, "\"
/// on Windows, as the prompts' example "d:\rw-format\" shows.
char DirectorySeparator();

/// The length of `path` (bytes as typed) in the units that the limit of 259 characters for a
/// result file's name counts: bytes on Linux, UTF-16 characters on Windows.
size_t PathLength(const std::string& path);

}  // namespace rwpm
