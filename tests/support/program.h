// Running the built program as a user's script does: answers piped into standard input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rwpm::test {

struct ProgramResult {
  std::string out;      // standard output, byte for byte
  std::string err;      // standard error, byte for byte
  int exit_status = -1; // -1 when a signal ended the process
  int signal = 0;
};

struct ProgramOptions {
  std::string locale = "de_DE.UTF-8";  // LC_ALL, from the test locales of the build tree
  std::string working_directory;       // empty: the test's own
  std::vector<std::string> extra_env;  // "NAME=value"
  bool close_stdin = false;            // the program starts with standard input closed
  bool close_stdout = false;           // ... with standard output closed (nothing is read back)
  std::string program;                 // the executable; empty: the one of the build tree
  std::string locale_dir;              // LOCPATH; empty: the test locales of the build tree
  std::vector<std::string> wrapper;    // a program that runs it, with its arguments ("strace", ...)
  size_t address_space_limit = 0;      // bytes of address space it may map (RLIMIT_AS); 0: any
  bool discard_stderr = false;         // standard error goes to /dev/null (the loader's complaints)
  bool traced = false;                 // a tracer may follow it to its end (no leak check then)
  std::vector<std::string> args;       // the program's arguments
};

/// Runs rw_period_mean with `input` on standard input and waits for it to end.
ProgramResult RunProgram(const std::string& input, const ProgramOptions& options = {});

/// In a forked child: makes `in_fd` and `out_fd` the program's standard input and output (each
/// closed instead when the options say so), and `err_fd`, unless it is -1, its standard error,
/// and executes it with the test environment and the options' arguments. Returns only if that
/// fails.
void ExecProgram(const ProgramOptions& options, int in_fd, int out_fd, int err_fd = -1);

/// Options whose program and locales are links or copies in `dir` (a directory that every user
/// may enter), for a run as another user who may not reach the build tree; `why` says why that
/// could not be made, the options are then the defaults.
ProgramOptions ReachableProgram(const std::string& dir, std::string& why);

/// The program's answers for a period and two paths, one per line as a script would pipe them.
inline std::string Answers(int y1, int m1, int d1, int y2, int m2, int d2, const std::string& pfad,
                           const std::string& ziel_pfad) {
  std::string s;
  for (int v : {y1, m1, d1, y2, m2, d2}) s += std::to_string(v) + "\n";
  return s + pfad + "\n" + ziel_pfad + "\n";
}

/// Whether the output `s` ends with `tail` (a failure line, say).
inline bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

/// The output after the banner line, whose date and time are the clock's.
inline std::string AfterBanner(const std::string& out) {
  const size_t end = out.find("\r\n");
  return end == std::string::npos ? "" : out.substr(end + 2);
}

}  // namespace rwpm::test
