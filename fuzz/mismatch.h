// What the fuzz targets share beside the tests' console (tests/support/fake_console.h): the I/O
// codes they fail it with, and the end of a run on a mismatch.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace rwpm::fuzz {

constexpr int32_t kBrokenPipe = 109;    // the I/O code of EPIPE
constexpr int32_t kDeviceError = 1117;  // the I/O code of EIO

/// Ends the fuzz run with the two sides shown.
[[noreturn]] inline void Mismatch(const char* what, std::string_view expected,
                                  std::string_view got) {
  fprintf(stderr, "MISMATCH %s\nexpected: [%.*s]\ngot:      [%.*s]\n", what,
          static_cast<int>(expected.size()), expected.data(), static_cast<int>(got.size()),
          got.data());
  std::abort();
}

}  // namespace rwpm::fuzz
