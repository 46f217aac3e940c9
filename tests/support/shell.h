// Commands of the system's own tools (gzip, bzip2, tar, python3) that tests pack files with.
#pragma once

#include <string>

namespace rwpm::test {

/// Runs `command` with /bin/sh; throws when it fails.
void Shell(const std::string& command);

/// `text` in single quotes for the shell.
std::string Quoted(const std::string& text);

}  // namespace rwpm::test
