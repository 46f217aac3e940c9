// A console whose input is a string, handed out in chunks of a chosen size, and whose output is
// collected, with failures on demand: the one console of the tests, the fuzz targets and the
// benchmarks (which include it from here).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/std_streams.h"

namespace rwpm::test {

class FakeConsoleIo final : public ConsoleIo {
 public:
  explicit FakeConsoleIo(std::string input, size_t chunk = 4096)
      : input_(std::move(input)), chunk_(chunk) {}

  int32_t Write(std::string_view bytes) override {
    ++writes_;
    if (write_error != 0 && writes_ >= failing_write) return write_error;
    out.append(bytes);
    return 0;
  }
  int32_t Read(char* buffer, size_t capacity, size_t& got) override {
    // A read of nothing would look like the end of the input: the console never asks for one.
    if (buffer == nullptr || capacity == 0) std::abort();
    got = std::min({capacity, chunk_, input_.size() - pos_});
    if (got == 0) return read_error;
    input_.copy(buffer, got, pos_);
    pos_ += got;
    return 0;
  }

  std::string out;
  int32_t write_error = 0;   // the writes from the `failing_write`th on fail with this code
  size_t failing_write = 1;  // counted from 1: every write fails
  int32_t read_error = 0;    // the reads at the end of the input fail with this code

 private:
  std::string input_;
  size_t pos_ = 0;
  size_t chunk_;
  size_t writes_ = 0;
};

}  // namespace rwpm::test
