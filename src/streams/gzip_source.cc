#include "streams/gzip_source.h"

#include <string_view>

#include "core/failure.h"

#include <isa-l/igzip_lib.h>

namespace rwpm {

namespace {

constexpr std::string_view kMagic("\x1f\x8b", 2);

}  // namespace

// Neither is zeroed, so that an inflater that is never used costs no resident memory.
GzipSource::GzipSource()
    : DecompressingSource(kMagic), state_(new inflate_state), header_(new isal_gzip_header) {}
GzipSource::~GzipSource() = default;

// The header is read apart from the deflate data: the inflater's own reading of it fails a valid
// header CRC (FHCRC) once the header spans more than one refill, as a long name or extra field
// makes it. The inflater then checks the member's CRC-32 and length at its end.
int32_t GzipSource::Reset(bool first) {
  if (first) {
    isal_inflate_init(state_.get());
  } else {
    isal_inflate_reset(state_.get());
  }
  isal_gzip_header_init(header_.get());  // its name, comment and extra field are passed over
  state_->crc_flag = ISAL_GZIP_NO_HDR_VER;
  in_header_ = true;
  return 0;
}

int32_t GzipSource::Step(Input& in, unsigned char* out, size_t room, size_t& made,
                         bool& member_ended) {
  inflate_state& s = *state_;
  s.next_in = in.next;
  s.avail_in = static_cast<uint32_t>(in.size);
  int32_t code = 0;
  if (in_header_) {
    const int r = isal_read_gzip_header(&s, header_.get());
    if (r == ISAL_DECOMP_OK) {
      in_header_ = false;
    } else if (r != ISAL_END_INPUT || in.ended) {
      code = io_code::kDataError;  // a damaged header, or the stream ends within it
    }
  } else {
    s.next_out = out;
    s.avail_out = static_cast<uint32_t>(room);
    if (isal_inflate(&s) != ISAL_DECOMP_OK) {
      code = io_code::kDataError;
    } else {
      made = room - s.avail_out;
      member_ended = s.block_state == ISAL_BLOCK_FINISH;
    }
  }
  in.next = s.next_in;
  in.size = s.avail_in;
  return code;
}

}  // namespace rwpm
