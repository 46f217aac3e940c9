#include "platform/arguments.h"

#include <windows.h>

#include "platform/win32_text.h"

namespace rwpm {

// The C runtime gives the narrow arguments in the ANSI code page, as piped answers come; the
// rest of the program takes UTF-8 (std_streams-win32.cc).
std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    win32::CodePageDecoder decoder(GetACP());
    arguments.push_back(decoder.Decode(argv[i]) + decoder.Finish());
  }
  return arguments;
}

}  // namespace rwpm
