// System calls of the built program as strace sees them, and runs in which one chosen call fails.
// A test picks the call from a trace of a normal run by what it touches (the result's descriptor,
// an RW file), so that it stays right however the program orders its calls.
#pragma once

#include <string>
#include <vector>

#include "support/program.h"

namespace rwpm::test {

/// One system call of a trace.
struct Syscall {
  std::string name;      // as strace names it: "fsync", "renameat", ...
  int number = 0;        // it is the number-th call of that name in the run, from 1
  int fd = -1;           // the first argument, when that is a descriptor
  std::string fd_path;   // ... the file it names ("/dir/file", "pipe:[123]")
  std::string args;      // every argument as strace shows it, strings left out
  long result = 0;
  std::string result_path;  // the file that a returned descriptor names
  bool injected = false;    // the call failed because the test asked for it
};

struct TraceRun {
  ProgramResult program;
  std::vector<Syscall> calls;
  std::string refused;  // why no trace could be made here (no strace, no ptrace); then empty
};

/// The system calls among `names` that the program makes when run as RunProgram runs it.
TraceRun TraceProgram(const std::string& input, const std::vector<std::string>& names,
                      const ProgramOptions& options = {});

/// The same run, with the call `call` (a call of an earlier trace with the same input) failing
/// with the errno `error` ("EIO", "EINTR") without being made. The calls of `names` are traced
/// again, so the caller can tell that it was the intended one that failed.
TraceRun RunProgramFailing(const std::string& input, const std::vector<std::string>& names,
                           const Syscall& call, const std::string& error,
                           const ProgramOptions& options = {});

/// The same run, with the first call `name` on the file at `path` that each of the program's
/// threads makes failing with `error`: for a file that one thread reads, whichever thread that is.
/// Only the calls on that file are traced.
TraceRun RunProgramFailingOn(const std::string& input, const std::vector<std::string>& names,
                             const std::string& path, const std::string& name,
                             const std::string& error, const ProgramOptions& options = {});

}  // namespace rwpm::test
