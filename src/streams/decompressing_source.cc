#include "streams/decompressing_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/failure.h"

namespace rwpm {

namespace {

// The codecs count their output in 32 bits.
constexpr size_t kMaxStep = std::numeric_limits<uint32_t>::max();

}  // namespace

// The buffer is not zeroed, so that a decompressor that is never used (the bzip2 one of a gzip
// archive, say) costs no resident memory.
DecompressingSource::DecompressingSource(std::string_view signature)
    : signature_(signature), buffer_(new unsigned char[kInputBytes]) {}
DecompressingSource::~DecompressingSource() = default;

void DecompressingSource::Start(ByteSource& in) {
  Finish();
  in_ = &in;
  input_ = Input{buffer_.get(), 0, false};
  started_ = false;
  done_ = false;
}

// Reads after the bytes not yet decompressed, which move to the front of the buffer.
int32_t DecompressingSource::Refill() {
  if (input_.size > 0) std::memmove(buffer_.get(), input_.next, input_.size);
  size_t n = 0;
  const int32_t code = in_->Read(buffer_.get() + input_.size, kInputBytes - input_.size, n);
  input_.ended = n < kInputBytes - input_.size || code != 0;
  input_.next = buffer_.get();
  input_.size += n;
  return code;
}

int32_t DecompressingSource::MemberFollows(bool& follows) {
  if (input_.size < signature_.size() && !input_.ended) {
    if (const int32_t code = Refill()) return code;
  }
  follows = input_.size >= signature_.size() &&
            std::memcmp(input_.next, signature_.data(), signature_.size()) == 0;
  return 0;
}

int32_t DecompressingSource::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  if (!started_ && !done_) {
    if (const int32_t code = Reset(true)) return code;
    started_ = true;
  }
  while (got < capacity && !done_) {
    if (input_.size == 0 && !input_.ended) {
      if (const int32_t code = Refill()) return code;
    }
    const size_t room = std::min(capacity - got, kMaxStep);
    size_t made = 0;
    bool member_ended = false;
    const int32_t code = Step(input_, buffer + got, room, made, member_ended);
    got += made;
    if (code != 0) return code;
    if (member_ended) {
      // Another member may follow, as in files that were appended to or made in parallel.
      bool follows = false;
      if (const int32_t more = MemberFollows(follows)) return more;
      if (follows) {
        if (const int32_t reset = Reset(false)) return reset;
      } else {
        Finish();
        done_ = true;
      }
    } else if (input_.size == 0 && input_.ended && made < room) {
      return io_code::kDataError;  // the stream ends within a member
    }
  }
  return 0;
}

}  // namespace rwpm
