/*
 * Gives the peeked bytes out again before reading on from in_, so Peek belongs before the first
 * Read, once per Start.
 */
#include "streams/peeked_source.h"

#include <algorithm>
#include <cstring>

namespace rwpm {

int32_t PeekedSource::Peek() {
  const int32_t code = in_->Read(head_, kHead, head_size_);
  ended_ = head_size_ < kHead;
  return code;
}

int32_t PeekedSource::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  const size_t from_head = std::min(capacity, head_size_ - head_taken_);
  std::memcpy(buffer, head_ + head_taken_, from_head);
  head_taken_ += from_head;
  got = from_head;
  // After a short peek in_ is not asked again; the head was everything.
  if (got == capacity || ended_) return 0;
  size_t more = 0;
  const int32_t code = in_->Read(buffer + got, capacity - got, more);
  got += more;
  return code;
}

}  // namespace rwpm
