#include "streams/bzip2_source.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/failure.h"

#include <bzlib.h>

namespace rwpm {

namespace {

constexpr std::string_view kMagic = "BZh";

// The decoder's block table (up to 3.6 MB) is the one allocation of this size.
constexpr size_t kKeptBytes = 256 * 1024;

}  // namespace

// The block table is kept from one stream to the next: the C library hands blocks this large
// back to the system when they are freed (platform/startup), so each new stream, that is each
// hour, would otherwise fault its pages in afresh (bench/notes.md).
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

Bzip2Source::Bzip2Source() : DecompressingSource(kMagic), state_(std::make_unique<State>()) {}
Bzip2Source::~Bzip2Source() { Finish(); }

void Bzip2Source::Finish() {
  if (state_->open) BZ2_bzDecompressEnd(&state_->stream);
  state_->open = false;
}

// libbz2's decompressor ends with its stream: each stream gets a new one (the block table kept).
int32_t Bzip2Source::Reset(bool /*first*/) {
  Finish();
  bz_stream& s = state_->stream;
  std::memset(&s, 0, sizeof s);
  s.bzalloc = &State::Allocate;
  s.bzfree = &State::Release;
  s.opaque = state_.get();
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return io_code::kOutOfMemory;
  state_->open = true;
  return 0;
}

int32_t Bzip2Source::Step(Input& in, unsigned char* out, size_t room, size_t& made,
                          bool& member_ended) {
  bz_stream& s = state_->stream;
  s.next_in = reinterpret_cast<char*>(in.next);
  s.avail_in = static_cast<unsigned>(in.size);
  s.next_out = reinterpret_cast<char*>(out);
  s.avail_out = static_cast<unsigned>(room);
  const int r = BZ2_bzDecompress(&s);
  made = room - s.avail_out;
  in.next = reinterpret_cast<unsigned char*>(s.next_in);
  in.size = s.avail_in;
  if (r == BZ_MEM_ERROR) return io_code::kOutOfMemory;
  if (r != BZ_OK && r != BZ_STREAM_END) return io_code::kDataError;
  member_ended = r == BZ_STREAM_END;
  return 0;
}

}  // namespace rwpm
