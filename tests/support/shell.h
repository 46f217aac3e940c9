// Commands of the system's own tools (gzip, bzip2, tar, python3) that tests pack files with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rwpm::test {

/// Runs `command` with /bin/sh; throws when it fails.
void Shell(const std::string& command);

/// The Python interpreter (Debian's /usr/bin/python3 first) that runs `statement`, such as
/// "import numpy", without an error; nullopt when none does.
std::optional<std::string> PythonWith(const std::string& statement);

/// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);

/// A member of a tar archive that MakeTar writes: a regular file with the bytes of the file at
/// `source`, or, when `link` is set, a symbolic ("sym") or hard ("hard") link to `source`.
struct TarMember {
  std::string name;
  std::string source;
  std::string link;
};

/// Writes the tar archive `path` (its folders made as needed) with python3's tarfile, members in the order given, gzipped
/// when `path` ends with ".gz"; names are taken as they are, "../" and "/" included.
void MakeTar(const std::string& path, const std::vector<TarMember>& members);

}  // namespace rwpm::test
