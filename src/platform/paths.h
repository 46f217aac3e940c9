// How the file system writes and counts paths.
#pragma once

#include <cstddef>
#include <string>

namespace rwpm {

/// The separator of directories in the paths that the program builds itself: "/" on Linux, "\"
/// on Windows, as the prompts' example "d:\rw-format\" shows.
char DirectorySeparator();

/// Whether `c` separates directories in a typed path: "/" on Linux; "\" or "/" on Windows, which
/// takes both.
bool IsDirectorySeparator(char c);

/// The length of `path` (bytes as typed) in the units that the limit of 259 characters for a
/// result file's name counts: bytes on Linux, UTF-16 characters on Windows.
size_t PathLength(const std::string& path);

/// Whether `path` holds a NUL byte. The system takes a path only up to its first NUL, so the rest
/// would silently name another file: such a path is an invalid name (IoCodeInvalidName) and names
/// no file that exists.
inline bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace rwpm
