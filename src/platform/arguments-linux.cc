#include "platform/arguments.h"

namespace rwpm {

// A path's bytes are its name on Linux, whatever the locale says.
std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace rwpm
