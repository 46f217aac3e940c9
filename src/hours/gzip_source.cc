#include "hours/gzip_source.h"

#include <algorithm>
#include <limits>

#include "failure.h"

#include <isa-l/igzip_lib.h>

namespace rwpm {

namespace {

// Large enough that a refill costs little beside the inflation of what it brings.
constexpr size_t kInputBytes = 256 * 1024;

}  // namespace

// Neither is zeroed, so that an inflater that is never used (the bzip2 one of a gzip archive,
// say) costs no resident memory.
GzipSource::GzipSource() : state_(new inflate_state), input_(new unsigned char[kInputBytes]) {}
GzipSource::~GzipSource() = default;

void GzipSource::Start(ByteSource& in) {
  in_ = &in;
  isal_inflate_init(state_.get());
  state_->crc_flag = ISAL_GZIP;
  state_->avail_in = 0;
  input_ended_ = false;
  done_ = false;
}

int32_t GzipSource::Refill() {
  size_t n = 0;
  const int32_t code = in_->Read(input_.get(), kInputBytes, n);
  input_ended_ = n < kInputBytes || code != 0;
  state_->next_in = input_.get();
  state_->avail_in = static_cast<uint32_t>(n);
  return code;
}

int32_t GzipSource::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  inflate_state& s = *state_;
  while (got < capacity && !done_) {
    if (s.avail_in == 0 && !input_ended_) {
      if (const int32_t code = Refill()) return code;
    }
    s.next_out = buffer + got;
    s.avail_out = static_cast<uint32_t>(
        std::min<size_t>(capacity - got, std::numeric_limits<uint32_t>::max()));
    const uint32_t room = s.avail_out;
    if (isal_inflate(&s) != ISAL_DECOMP_OK) return io_code::kDataError;
    got += room - s.avail_out;
    if (s.block_state == ISAL_BLOCK_FINISH) {
      // Another member may follow, as in files that were appended to or made in parallel.
      if (s.avail_in == 0 && !input_ended_) {
        if (const int32_t code = Refill()) return code;
      }
      if (s.avail_in >= 2 && s.next_in[0] == 0x1f && s.next_in[1] == 0x8b) {
        unsigned char* const next = s.next_in;
        const uint32_t avail = s.avail_in;
        isal_inflate_reset(&s);
        s.crc_flag = ISAL_GZIP;
        s.next_in = next;
        s.avail_in = avail;
      } else {
        done_ = true;
      }
    } else if (s.avail_in == 0 && input_ended_ && s.avail_out > 0) {
      return io_code::kDataError;  // the stream ends within a member
    }
  }
  return 0;
}

}  // namespace rwpm
