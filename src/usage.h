// What the program's arguments may ask for instead of a run: its usage and its version.
#pragma once

#include "session/console.h"

namespace rwpm {

enum class Request {
  kRun,      // no argument that asks for anything else: the dialogue
  kHelp,     // --help or -h
  kVersion,  // --version
};

/// What the arguments ask for: the first of them that is --help, -h or --version; any other
/// argument is ignored.
Request RequestOf(int argc, const char* const* argv);

/// Prints the short usage text: what the dialogue asks, the archive's layouts, the result, the
/// exit statuses and where the manual is. Returns the exit status: 0, or 1 when the console
/// can't be written.
int PrintUsage(Console& con);

/// Prints the program's name and version. Returns the exit status as PrintUsage does.
int PrintVersion(Console& con);

}  // namespace rwpm
