#include "streams/bzip2_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/failure.h"

#include <bzlib.h>

namespace rwpm {

namespace {

constexpr size_t kInputBytes = 256 * 1024;

constexpr std::string_view kMagic = "BZh";

// The decoder's block table (up to 3.6 MB) is the one allocation of this size.
constexpr size_t kKeptBytes = 256 * 1024;

}  // namespace

// The block table is kept from one stream to the next: the C library hands blocks this large
// back to the system when they are freed (platform/startup), so each new stream, that is each
// hour, would otherwise fault its pages in afresh.
struct Bzip2Source::State {
  ~State() { std::free(kept); }

  static void* Allocate(void* opaque, int n, int m) {
    State& state = *static_cast<State*>(opaque);
    const size_t want = static_cast<size_t>(n) * static_cast<size_t>(m);
    if (want < kKeptBytes || state.kept_lent) return std::malloc(want);
    if (state.kept_size < want) {
      std::free(state.kept);
      state.kept = std::malloc(want);
      state.kept_size = state.kept != nullptr ? want : 0;
    }
    state.kept_lent = state.kept != nullptr;
    return state.kept;
  }

  static void Release(void* opaque, void* block) {
    State& state = *static_cast<State*>(opaque);
    if (block != nullptr && block == state.kept) {
      state.kept_lent = false;
    } else {
      std::free(block);
    }
  }

  bz_stream stream;
  bool open = false;
  void* kept = nullptr;
  size_t kept_size = 0;
  bool kept_lent = false;
};

Bzip2Source::Bzip2Source()
    : state_(std::make_unique<State>()), input_(new unsigned char[kInputBytes]) {}
Bzip2Source::~Bzip2Source() { End(); }

void Bzip2Source::End() {
  if (state_->open) BZ2_bzDecompressEnd(&state_->stream);
  state_->open = false;
}

int32_t Bzip2Source::Begin() {
  End();
  bz_stream& s = state_->stream;
  std::memset(&s, 0, sizeof s);
  s.bzalloc = &State::Allocate;
  s.bzfree = &State::Release;
  s.opaque = state_.get();
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return io_code::kOutOfMemory;
  state_->open = true;
  return 0;
}

void Bzip2Source::Start(ByteSource& in) {
  End();
  in_ = &in;
  input_ended_ = false;
  done_ = false;
  state_->stream.avail_in = 0;
}

// Reads after the bytes not yet decompressed, which move to the front of the input.
int32_t Bzip2Source::Refill() {
  bz_stream& s = state_->stream;
  if (s.avail_in > 0) std::memmove(input_.get(), s.next_in, s.avail_in);
  size_t n = 0;
  const int32_t code = in_->Read(input_.get() + s.avail_in, kInputBytes - s.avail_in, n);
  input_ended_ = n < kInputBytes - s.avail_in || code != 0;
  s.next_in = reinterpret_cast<char*>(input_.get());
  s.avail_in += static_cast<unsigned>(n);
  return code;
}

int32_t Bzip2Source::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  if (!state_->open && !done_) {
    if (const int32_t code = Begin()) return code;
  }
  bz_stream& s = state_->stream;
  while (got < capacity && !done_) {
    if (s.avail_in == 0 && !input_ended_) {
      if (const int32_t code = Refill()) return code;
    }
    s.next_out = reinterpret_cast<char*>(buffer + got);
    s.avail_out = static_cast<unsigned>(
        std::min<size_t>(capacity - got, std::numeric_limits<unsigned>::max()));
    const unsigned room = s.avail_out;
    const int r = BZ2_bzDecompress(&s);
    got += room - s.avail_out;
    if (r == BZ_MEM_ERROR) return io_code::kOutOfMemory;
    if (r != BZ_OK && r != BZ_STREAM_END) return io_code::kDataError;
    if (r == BZ_STREAM_END) {
      // Another stream may follow, as parallel bzip2 writes them.
      if (s.avail_in < kMagic.size() && !input_ended_) {
        if (const int32_t code = Refill()) return code;
      }
      if (s.avail_in >= kMagic.size() && std::memcmp(s.next_in, kMagic.data(), kMagic.size()) == 0) {
        char* const next = s.next_in;
        const unsigned avail = s.avail_in;
        if (const int32_t code = Begin()) return code;
        s.next_in = next;
        s.avail_in = avail;
      } else {
        End();
        done_ = true;
      }
    } else if (s.avail_in == 0 && input_ended_ && s.avail_out > 0) {
      return io_code::kDataError;  // the stream ends within a block
    }
  }
  return 0;
}

}  // namespace rwpm
