#include "streams/gzip_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/failure.h"

#include <isa-l/igzip_lib.h>

namespace rwpm {

namespace {

// Large enough that a refill costs little beside the inflation of what it brings.
constexpr size_t kInputBytes = 256 * 1024;

constexpr unsigned char kMagic[] = {0x1f, 0x8b};

}  // namespace

// Neither buffer is zeroed, so that an inflater that is never used (the bzip2 one of a gzip
// archive, say) costs no resident memory.
GzipSource::GzipSource()
    : state_(new inflate_state),
      header_(new isal_gzip_header),
      input_(new unsigned char[kInputBytes]) {}
GzipSource::~GzipSource() = default;

void GzipSource::Start(ByteSource& in) {
  in_ = &in;
  isal_inflate_init(state_.get());
  state_->avail_in = 0;
  input_ended_ = false;
  done_ = false;
  StartMember();
}

// The header is read apart from the deflate data: the inflater's own reading of it fails a valid
// header CRC (FHCRC) once the header spans more than one refill, as a long name or extra field
// makes it. The inflater then checks the member's CRC-32 and length at its end.
void GzipSource::StartMember() {
  isal_gzip_header_init(header_.get());  // its name, comment and extra field are passed over
  state_->crc_flag = ISAL_GZIP_NO_HDR_VER;
  in_header_ = true;
}

// Reads after the bytes not yet inflated, which move to the front of the input.
int32_t GzipSource::Refill() {
  inflate_state& s = *state_;
  if (s.avail_in > 0) std::memmove(input_.get(), s.next_in, s.avail_in);
  size_t n = 0;
  const int32_t code = in_->Read(input_.get() + s.avail_in, kInputBytes - s.avail_in, n);
  input_ended_ = n < kInputBytes - s.avail_in || code != 0;
  s.next_in = input_.get();
  s.avail_in += static_cast<uint32_t>(n);
  return code;
}

int32_t GzipSource::MemberFollows(bool& follows) {
  inflate_state& s = *state_;
  if (s.avail_in < sizeof kMagic && !input_ended_) {
    if (const int32_t code = Refill()) return code;
  }
  follows = s.avail_in >= sizeof kMagic && std::memcmp(s.next_in, kMagic, sizeof kMagic) == 0;
  return 0;
}

int32_t GzipSource::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  inflate_state& s = *state_;
  while (got < capacity && !done_) {
    if (s.avail_in == 0 && !input_ended_) {
      if (const int32_t code = Refill()) return code;
    }
    if (in_header_) {
      const int r = isal_read_gzip_header(&s, header_.get());
      if (r == ISAL_DECOMP_OK) {
        in_header_ = false;
      } else if (r != ISAL_END_INPUT || input_ended_) {
        return io_code::kDataError;  // a damaged header, or the stream ends within it
      }
      continue;
    }
    s.next_out = buffer + got;
    s.avail_out = static_cast<uint32_t>(
        std::min<size_t>(capacity - got, std::numeric_limits<uint32_t>::max()));
    const uint32_t room = s.avail_out;
    if (isal_inflate(&s) != ISAL_DECOMP_OK) return io_code::kDataError;
    got += room - s.avail_out;
    if (s.block_state == ISAL_BLOCK_FINISH) {
      // Another member may follow, as in files that were appended to or made in parallel.
      bool follows = false;
      if (const int32_t code = MemberFollows(follows)) return code;
      if (follows) {
        unsigned char* const next = s.next_in;
        const uint32_t avail = s.avail_in;
        isal_inflate_reset(&s);
        s.next_in = next;
        s.avail_in = avail;
        StartMember();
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
