// What the program's arguments may ask for instead of a run: its usage and its version.
#pragma once

#include "session/console.h"

namespace rwpm {

/// The exit status after arguments that ask for nothing the program does.
constexpr int kUsageStatus = 64;

/// Prints the short usage text: what the dialogue asks, the options that answer it, the archive's
/// layouts, the result, the exit statuses and where the manual is. Returns the exit status: 0, or
/// 1 when the console can't be written.
int PrintUsage(Console& con);

/// Prints the program's name and version, and the version the dialogue's title shows. Returns the
/// exit status as PrintUsage does.
int PrintVersion(Console& con);

}  // namespace rwpm
