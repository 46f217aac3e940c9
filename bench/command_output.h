// What a shell command writes to its standard output: the benchmarks' inputs unpacked by the
// tools of the machine, outside the timed loops.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace rwpm::bench {

inline std::string CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen " + command);
  std::string bytes;
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) bytes.append(chunk, n);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return bytes;
}

}  // namespace rwpm::bench
