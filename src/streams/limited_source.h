// The first bytes of another stream, up to a length: a member of a plain archive read in place.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/byte_source.h"

namespace rwpm {

class LimitedSource final : public ByteSource {
 public:
  /// Reads `length` bytes of `in` from where it is, then ends (earlier if `in` does).
  void Start(ByteSource& in, uint64_t length) {
    in_ = &in;
    left_ = length;
  }
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    const auto want = static_cast<size_t>(std::min<uint64_t>(capacity, left_));
    if (want == 0) return 0;
    const int32_t code = in_->Read(buffer, want, got);
    left_ -= got;
    // A stream that ends before the length ends here too: the reader of what it holds finds the
    // cut.
    if (got < want) left_ = 0;
    return code;
  }

 private:
  ByteSource* in_ = nullptr;
  uint64_t left_ = 0;
};

}  // namespace rwpm
