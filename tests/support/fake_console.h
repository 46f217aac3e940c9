// A console whose input is a string and whose output is collected, with failures on demand.
#pragma once

#include <algorithm>
#include <string>

#include "platform/std_streams.h"

namespace rwpm::test {

class FakeConsoleIo final : public ConsoleIo {
 public:
  explicit FakeConsoleIo(std::string input, size_t chunk = 4096)
      : input_(std::move(input)), chunk_(chunk) {}

  int32_t Write(std::string_view bytes) override {
    if (write_error != 0) return write_error;
    out.append(bytes);
    return 0;
  }
  int32_t Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (pos_ == input_.size() && read_error != 0) return read_error;
    got = std::min({capacity, chunk_, input_.size() - pos_});
    input_.copy(buffer, got, pos_);
    pos_ += got;
    return 0;
  }
  std::string out;
  int32_t write_error = 0;  // every write fails with this code
  int32_t read_error = 0;   // the read after the end of the input fails with this code

 private:
  std::string input_;
  size_t pos_ = 0;
  size_t chunk_;
};

}  // namespace rwpm::test
