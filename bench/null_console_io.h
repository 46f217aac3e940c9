// A console for benchmarks: what the program prints goes nowhere, and there is nothing to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session/console.h"

namespace rwpm {

class NullConsoleIo final : public ConsoleIo {
 public:
  int32_t Write(std::string_view) override { return 0; }
  int32_t Read(char*, size_t, size_t& got) override {
    got = 0;
    return 0;
  }
};

}  // namespace rwpm
