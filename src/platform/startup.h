// Process start-up of the platform.
#pragma once

namespace rwpm {

/// Prepares the process for the run: afterwards the platform's conversions follow the user's
/// settings (on Linux the locale takes force; Windows needs no step for that), and a system
/// call on the console or a file that fails returns its error instead of ending or stopping the
/// process (on Linux a closed pipe's or the file size limit's signal, on Windows the message box
/// for a drive without a medium). On Linux large blocks of memory are given back to the system
/// when freed, and the threads share one heap and get stacks of 1 MB, so that their address
/// space stays small (Windows' heap and stacks need no step).
void InitPlatform();

}  // namespace rwpm
