// The number and path reading of the dialogue against a plain reading of its rules.
//
// Input: byte 0 chooses, bit by bit, whether each statement reads a number (0) or a path (1);
// byte 1 gives the size of the chunks standard input hands out (low 7 bits, plus 1) and, in its
// top bit, whether the read at the end of the input fails; the rest is standard input. The whole
// rest, and each blank-separated word of it, also goes to ParseInteger directly, so tokens longer
// than the 32 bytes the console reads are checked too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/failure.h"
#include "core/number.h"
#include "mismatch.h"
#include "reference.h"
#include "session/console.h"
#include "support/fake_console.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

std::string Show(std::optional<int32_t> v) { return v ? std::to_string(*v) : "no number"; }

void CheckParse(std::string_view token) {
  const auto expected = ReferenceNumber(std::string(token));
  const auto got = ParseInteger(token);
  if (expected != got) Mismatch(std::string(token).c_str(), Show(expected), Show(got));
}

void CheckStatement(const char* what, const ReferenceInput::Result& expected, int32_t code,
                    const std::string& got) {
  const std::string want = expected.code != 0 ? "code " + std::to_string(expected.code)
                           : std::string(what) == "path" ? expected.path
                                                        : std::to_string(expected.number);
  if (want != (code != 0 ? "code " + std::to_string(code) : got)) {
    Mismatch(what, want, code != 0 ? "code " + std::to_string(code) : got);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t schedule = data[0];
  const size_t chunk = 1 + (data[1] & 0x7F);
  const int32_t read_error = (data[1] & 0x80) ? kDeviceError : 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  CheckParse(input);
  for (size_t begin = 0; begin < input.size();) {
    const size_t end = std::min(input.find_first_of(" \t\r\n", begin), input.size());
    CheckParse(input.substr(begin, end - begin));
    begin = end + 1;
  }

  test::FakeConsoleIo io(std::string(input), chunk);
  io.read_error = read_error;
  Console con(io, ConsoleEncoding::Utf8());
  ReferenceInput reference(input, read_error);
  // Every statement until the input has ended, and one more to see the end hold.
  for (int i = 0; i < 256; ++i) {
    const bool ended = reference.AtEnd();
    const bool path = (schedule >> (i % 8)) & 1;
    const auto expected = path ? reference.ReadPath() : reference.ReadNumber();
    int32_t code = 0;
    std::string got;
    try {
      got = path ? con.ReadPath() : std::to_string(con.ReadNumber());
    } catch (const EInOutError& e) {
      code = e.ErrorCode;
    }
    CheckStatement(path ? "path" : "number", expected, code, got);
    if (ended) break;
  }
  return 0;
}
