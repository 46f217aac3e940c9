// A console for the fuzz targets: input handed out in chunks of a chosen size, output collected,
// and on demand every write from a given one on failing, as on a closed pipe.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/std_streams.h"

namespace rwpm::fuzz {

constexpr int32_t kBrokenPipe = 109;  // the I/O code of EPIPE
constexpr int32_t kDeviceError = 1117;  // the I/O code of EIO

class FuzzConsoleIo final : public ConsoleIo {
 public:
  /// `failing_write` counts from 1; 0 lets every write succeed. `read_error` is returned by the
  /// reads at the end of the input, 0 for a plain end.
  FuzzConsoleIo(std::string_view input, size_t chunk, size_t failing_write, int32_t read_error)
      : input_(input), chunk_(chunk), failing_write_(failing_write), read_error_(read_error) {}

  int32_t Write(std::string_view bytes) override {
    ++writes_;
    if (failing_write_ != 0 && writes_ >= failing_write_) return kBrokenPipe;
    out.append(bytes);
    return 0;
  }
  int32_t Read(char* buffer, size_t capacity, size_t& got) override {
    if (buffer == nullptr || capacity == 0) std::abort();
    got = std::min({capacity, chunk_, input_.size() - pos_});
    if (got == 0) return read_error_;
    std::memcpy(buffer, input_.data() + pos_, got);
    pos_ += got;
    return 0;
  }

  std::string out;

 private:
  std::string_view input_;
  size_t pos_ = 0;
  size_t chunk_;
  size_t failing_write_;
  size_t writes_ = 0;
  int32_t read_error_;
};

/// Ends the fuzz run with the two sides shown.
[[noreturn]] inline void Mismatch(const char* what, std::string_view expected, std::string_view got) {
  fprintf(stderr, "MISMATCH %s\nexpected: [%.*s]\ngot:      [%.*s]\n", what,
          static_cast<int>(expected.size()), expected.data(), static_cast<int>(got.size()), got.data());
  std::abort();
}

}  // namespace rwpm::fuzz
