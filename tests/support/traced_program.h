// Running the built program under ptrace, to act at an exact point of its run: remove a file
// between its existence test and its opening, send Ctrl+C while the result is being written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "support/program.h"

namespace rwpm::test {

/// The program stopped at the entry of a system call.
class Tracee {
 public:
  pid_t pid = 0;
  long number = 0;       // SYS_openat, SYS_read, ...
  uint64_t args[6] = {};
  const std::string* out = nullptr;  // the program's standard output so far

  /// The path that descriptor `fd` of the program names, "" when it has none.
  std::string FdPath(int fd) const;
  /// Changes argument `index` (0 to 5) of the call before the kernel sees it, to make a read or
  /// write shorter than asked. False where that can't be done (only x86-64 is taught).
  bool SetArgument(int index, uint64_t value);
  /// Closes the test's end of the program's standard output: its next write meets a broken pipe.
  void CloseOutput() { close_output_(); }

  std::function<void()> close_output_;
};

/// What the hook wants next: go on watching, or leave the program to run on by itself.
enum class TraceAction { kContinue, kDetach };
using SyscallHook = std::function<TraceAction(Tracee&)>;

struct TracedResult : ProgramResult {
  std::string refused;  // why the program could not be traced; the rest is then empty
  bool detached = false;  // the hook asked to detach before the program ended
  bool killed = false;    // it then ran for 20 s without ending and was killed (SIGKILL)
};

/// Runs rw_period_mean as RunProgram does, with `input` (less than a pipe's 64 KiB) on standard
/// input, and calls `hook` at the entry of each system call that it makes after starting,
/// until the hook asks to detach or the program ends. A signal sent to the program from the
/// hook (kill) followed by kDetach reaches it as it resumes that system call. A program still
/// running 20 s after the detach is killed.
TracedResult RunProgramTraced(const std::string& input, const SyscallHook& hook,
                              const ProgramOptions& options = {});

}  // namespace rwpm::test
