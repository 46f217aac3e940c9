/*
 * Runs the program behind strace and turns the trace file into Syscall records, for a plain run or
 * one with injected failures. The entry points differ in the extra strace options they hand to
 * Run, which builds the command, starts it through RunProgram and has ReadTrace parse the lines.
 * The numbers given to the calls of one run select the call to fail in a later one, so a trace has
 * to come before RunProgramFailing.
 */
#include "support/syscall_trace.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace rwpm::test {
namespace {

const char kStrace[] = "/usr/bin/strace";

// "<path>" at `pos`, as strace -y shows the file behind a descriptor; advances past it.
std::string PathAt(const std::string& text, size_t& pos) {
  // Without a complete "<...>" here, `pos` stays where it is and the path is empty.
  if (pos >= text.size() || text[pos] != '<') return "";
  const size_t end = text.find('>', pos);
  if (end == std::string::npos) return "";
  const std::string path = text.substr(pos + 1, end - pos - 1);
  pos = end + 1;
  return path;
}

// A line such as `1234 fsync(4</d/f>) = -1 EIO (Input/output error) (INJECTED)`; false for what
// is not a finished call.
bool ParseLine(const std::string& line, Syscall& call) {
  // The pid, padded with blanks.
  const size_t space = line.find(' ');
  const size_t start = line.find_first_not_of(' ', space);
  const size_t open = line.find('(', start);
  // The last " = " separates the call from its result. The first half of a call that strace
  // splits, ending in "<unfinished ...>", has none. In a second half such as `<... read resumed>)
  // = -1 EIO (Input/output error)` the first "(" comes after it, which the equals < open test
  // rejects.
  const size_t equals = line.rfind(" = ");
  if (start == std::string::npos || open == std::string::npos || equals == std::string::npos ||
      equals < open) {
    return false;
  }
  const size_t close = line.rfind(')', equals);
  if (close == std::string::npos || close < open) return false;
  call.name = line.substr(start, open - start);
  call.args = line.substr(open + 1, close - open - 1);
  size_t pos = 0;
  while (pos < call.args.size() && std::isdigit(static_cast<unsigned char>(call.args[pos]))) ++pos;
  // Digits count as a descriptor only when "<" follows: `4</d/f>` gives fd 4 and path /d/f, while
  // a plain number leaves fd at -1.
  if (pos > 0 && pos < call.args.size() && call.args[pos] == '<') {
    call.fd = std::stoi(call.args.substr(0, pos));
    call.fd_path = PathAt(call.args, pos);
  }
  const std::string result = line.substr(equals + 3);
  // strtol stops at the first character that is no digit: "-1 EIO (...)" gives -1 and "3</d/f>"
  // gives 3.
  call.result = std::strtol(result.c_str(), nullptr, 10);
  pos = result.find('<');
  if (pos != std::string::npos) call.result_path = PathAt(result, pos);
  call.injected = result.find("(INJECTED)") != std::string::npos;
  return true;
}

std::vector<Syscall> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::vector<Syscall> calls;
  std::map<std::string, int> numbers;
  for (std::string line; std::getline(in, line);) {
    Syscall call;
    if (ParseLine(line, call)) {
      call.number = ++numbers[call.name];
      calls.push_back(call);
    }
  }
  return calls;
}

TraceRun Run(const std::string& input, const std::vector<std::string>& names,
             const std::vector<std::string>& extra, ProgramOptions options) {
  TraceRun run;
  if (access(kStrace, X_OK) != 0) {
    run.refused = "strace is not installed";
    return run;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "rwpm-trace-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp");
  // Only the unique name is needed, since strace opens the file itself.
  close(fd);
  std::string set;
  for (const std::string& name : names) set += (set.empty() ? "" : ",") + name;
  options.wrapper = {kStrace, "-f", "-qq", "-y", "-s", "0", "-e", "signal=none",
                     "-o", pattern, "-e", "trace=" + set};
  options.wrapper.insert(options.wrapper.end(), extra.begin(), extra.end());
  // Ends strace's own options, so that nothing after it is read as one.
  options.wrapper.push_back("--");
  run.program = RunProgram(input, options);
  run.calls = ReadTrace(pattern);
  std::filesystem::remove(pattern);
  // A run without a single parsed call counts as refused, so `names` should include a call that
  // the program is sure to make.
  if (run.calls.empty()) {
    run.refused = "strace could not trace the program (status " +
                  std::to_string(run.program.exit_status) + ")";
  }
  return run;
}

}  // namespace

TraceRun TraceProgram(const std::string& input, const std::vector<std::string>& names,
                      const ProgramOptions& options) {
  return Run(input, names, {}, options);
}

TraceRun RunProgramFailing(const std::string& input, const std::vector<std::string>& names,
                           const Syscall& call, const std::string& error,
                           const ProgramOptions& options) {
  return Run(input, names,
             {"-e", "inject=" + call.name + ":error=" + error + ":when=" + std::to_string(call.number)},
             options);
}

TraceRun RunProgramFailingOn(const std::string& input, const std::vector<std::string>& names,
                             const std::string& path, const std::string& name,
                             const std::string& error, const ProgramOptions& options) {
  // strace counts the calls of each thread apart, which the numbers of a trace of the whole
  // program don't tell; the file picks the thread.
  return Run(input, names, {"-P", path, "-e", "inject=" + name + ":error=" + error + ":when=1"},
             options);
}

}  // namespace rwpm::test
