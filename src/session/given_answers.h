// A console whose answers were given beforehand (the options' answers), its output the console's.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/std_streams.h"

namespace rwpm {

/// Writes go to `out`; reads take `answers` (console bytes), then meet the end of input. Nothing
/// is read from the console's own input.
class GivenAnswers final : public ConsoleIo {
 public:
  GivenAnswers(ConsoleIo& out, std::string answers) : out_(out), answers_(std::move(answers)) {}

  int32_t Write(std::string_view bytes) override { return out_.Write(bytes); }
  int32_t Read(char* buffer, size_t capacity, size_t& got) override {
    got = std::min(capacity, answers_.size() - taken_);
    std::memcpy(buffer, answers_.data() + taken_, got);
    taken_ += got;
    return 0;
  }

 private:
  ConsoleIo& out_;
  std::string answers_;
  size_t taken_ = 0;
};

}  // namespace rwpm
