// Bytes already in memory, as a stream.
#pragma once

#include <algorithm>
#include <cstring>

#include "core/byte_source.h"

namespace rwpm {

class MemorySource final : public ByteSource {
 public:
  MemorySource(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    // With 10 bytes and 8 taken, a request for 4 gets 2 and the next gets 0; taken_ never passes
    // size_.
    got = std::min(capacity, size_ - taken_);
    std::memcpy(buffer, data_ + taken_, got);
    taken_ += got;
    return 0;
  }

 private:
  // Borrowed, not copied: the bytes must outlive this source.
  const unsigned char* data_;
  size_t size_;
  size_t taken_ = 0;
};

}  // namespace rwpm
