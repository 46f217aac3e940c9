// The program's command-line arguments as the rest of the program takes text.
#pragma once

#include <string>
#include <vector>

namespace rwpm {

/// The arguments after the program's name, in the console's character set as a typed path is
/// (ConsoleEncoding): on Linux the bytes as given; on Windows UTF-8, decoded from the ANSI code
/// page the C runtime gave them in.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

}  // namespace rwpm
