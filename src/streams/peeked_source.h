// A stream whose first bytes are looked at before it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"

namespace rwpm {

class PeekedSource final : public ByteSource {
 public:
  PeekedSource() = default;
  explicit PeekedSource(ByteSource& in) : in_(&in) {}

  /// Starts over on the stream `in`.
  void Start(ByteSource& in) {
    in_ = &in;
    head_size_ = head_taken_ = 0;
    ended_ = false;
  }
  /// Reads the stream's first bytes (up to kHead); returns 0 or the I/O code of the read.
  int32_t Peek();
  const unsigned char* head() const { return head_; }
  size_t head_size() const { return head_size_; }

  /// The stream from its first byte: the peeked bytes, then the rest.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override;

  /// A page: the read that follows the peeked bytes lands where a page-aligned buffer's next
  /// page begins, so the system's copy into it stays aligned. Small, too, as a small first read
  /// lets the kernel's read-ahead serve a run from the disk fastest (bench/notes.md).
  static constexpr size_t kHead = 4096;

 private:
  ByteSource* in_ = nullptr;
  unsigned char head_[kHead];
  size_t head_size_ = 0;
  size_t head_taken_ = 0;
  bool ended_ = false;  // the peek met the end: nothing follows the peeked bytes
};

}  // namespace rwpm
