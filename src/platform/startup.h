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

/// Gives what the process freed back to the system, all threads' heaps: on Linux the C library
/// keeps the small blocks freed by each thread in that thread's heap, which after an unusual
/// HDF5 hour's thousands of them took megabytes from every thread that read one. On Windows
/// nothing is done: its heap decommits freed pages beyond its own bound.
void GiveBackFreedMemory();

}  // namespace rwpm
