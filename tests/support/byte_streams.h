// Streams for the tests of the readers of src/streams/: made-up bytes, packed in the process with
// the libraries the program reads them with, a source that fails, and reading one to its end.
#pragma once

#include <gtest/gtest.h>

#include <bzlib.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <vector>

#include "core/byte_source.h"
#include "core/failure.h"
#include "streams/decompressing_source.h"
#include "streams/memory_source.h"

namespace rwpm::test {

inline const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

/// `size` bytes that no compressor makes smaller (a linear congruential sequence from `seed`).
inline std::string Noise(size_t size, uint32_t seed = 1) {
  std::string s(size, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

/// `size` bytes that compress well: numbered lines.
inline std::string Text(size_t size) {
  std::string s;
  for (int line = 0; s.size() < size; ++line) s += "line " + std::to_string(line) + "\n";
  s.resize(size);
  return s;
}

/// A gzip member of `raw` (ISA-L's deflater): its plain header and trailer, or with `header_free`
/// only the deflate data and the trailer, to be put after a header of the test's own.
inline std::string Gzip(const std::string& raw, bool header_free = false) {
  std::string packed(2 * raw.size() + 1024, '\0');
  isal_zstream z;
  isal_deflate_init(&z);
  z.gzip_flag = header_free ? IGZIP_GZIP_NO_HDR : IGZIP_GZIP;
  z.end_of_stream = 1;
  z.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uint32_t>(raw.size());
  z.next_out = reinterpret_cast<uint8_t*>(packed.data());
  z.avail_out = static_cast<uint32_t>(packed.size());
  // Random bytes grow under the fixed codes of the fastest level; twice their size is room.
  EXPECT_EQ(isal_deflate(&z), COMP_OK);
  EXPECT_EQ(z.internal_state.state, ZSTATE_END);
  packed.resize(z.total_out);
  return packed;
}

/// `v`'s low `bytes` bytes, least significant first, appended to `s`.
inline void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

/// A gzip member's header with every optional field (`extra` bytes of extra field, `name` bytes
/// of name, a comment) and its CRC (FHCRC), for the deflate data and trailer that follow it.
inline std::string FullGzipHeader(size_t extra, size_t name) {
  std::string h = "\x1f\x8b\x08";
  h += static_cast<char>(0x02 | 0x04 | 0x08 | 0x10);  // FHCRC, FEXTRA, FNAME, FCOMMENT
  PutLe(h, 0, 4);                                      // MTIME
  h += std::string("\x00\x03", 2);                     // XFL, OS
  PutLe(h, static_cast<uint32_t>(extra), 2);
  h += std::string(extra, 'e') + std::string(name, 'n') + '\0' + "comment" + '\0';
  PutLe(h, crc32_gzip_refl(0, Bytes(h), h.size()) & 0xFFFF, 2);
  return h;
}

/// A bzip2 stream of `raw` (libbz2) with blocks of `block_100k` x 100 kB.
inline std::string Bzip2(const std::string& raw, int block_100k = 9) {
  std::string packed(raw.size() + raw.size() / 100 + 600, '\0');
  auto size = static_cast<unsigned>(packed.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &size, const_cast<char*>(raw.data()),
                                     static_cast<unsigned>(raw.size()), block_100k, 0, 0),
            BZ_OK);
  packed.resize(size);
  return packed;
}

/// `s` with bit `bit` of byte `at` flipped.
inline std::string Flipped(std::string s, size_t at, int bit = 0) {
  s[at] = static_cast<char>(s[at] ^ (1 << bit));
  return s;
}

/// The bytes of `bytes`, of which a read fails with `code` once it reaches beyond the first
/// `good` (those it gives first), as a file does that cannot be read on.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string bytes, size_t good, int32_t code)
      : bytes_(std::move(bytes)), good_(std::min(good, bytes_.size())), code_(code) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    const size_t limit = code_ != 0 ? good_ : bytes_.size();
    got = std::min(capacity, limit - taken_);
    std::memcpy(buffer, bytes_.data() + taken_, got);
    taken_ += got;
    return got < capacity && taken_ == good_ ? code_ : 0;
  }
  size_t taken() const { return taken_; }

 private:
  std::string bytes_;
  size_t good_;
  int32_t code_;
  size_t taken_ = 0;
};

/// What reading a stream to its end gave: its bytes up to a failure, and the failure's code.
struct ReadOut {
  int32_t code = 0;
  std::string bytes;
};

/// Reads `in` in reads of `chunk` bytes until fewer come or one fails.
inline ReadOut ReadAll(ByteSource& in, size_t chunk) {
  ReadOut out;
  std::string buffer(chunk, '\0');
  for (;;) {
    size_t got = 0;
    out.code = in.Read(reinterpret_cast<unsigned char*>(buffer.data()), chunk, got);
    out.bytes.append(buffer, 0, got);
    if (out.code != 0 || got < chunk) return out;
  }
}

/// A compressed stream and what reading it to its end gives.
struct DecompressCase {
  const char* what;
  std::string bytes;
  int32_t code;          // what the reading fails with, or 0
  std::string unpacked;  // with code 0: what it gives
};

/// The cases that every codec shares: `first` and `second` are streams of one member each, of
/// `first_raw` and `second_raw`; the first larger than the source's input buffer (256 KiB).
inline std::vector<DecompressCase> SharedCases(const std::string& first, const std::string& first_raw,
                                               const std::string& second,
                                               const std::string& second_raw) {
  const int32_t bad = io_code::kDataError;
  return {
      {"one member", first, 0, first_raw},
      {"two members", first + second, 0, first_raw + second_raw},
      {"bytes after the last member", first + "not compressed", 0, first_raw},
      {"zeros after the last member", first + std::string(1000, '\0'), 0, first_raw},
      {"damaged data", Flipped(first, first.size() / 2, 3), bad, ""},
      {"a damaged second member", first + Flipped(second, second.size() / 2), bad, ""},
      {"nothing", "", bad, ""},
      {"cut within the data", first.substr(0, first.size() / 2), bad, ""},
      {"the second member cut", first + second.substr(0, second.size() / 2), bad, ""},
  };
}

/// Reads every case with the one `source` (as a run's thread keeps it from hour to hour), in reads
/// small and large, so that members end within a read and reads end within members; a small case
/// also a byte at a time, every step with the least room.
inline void ExpectDecompresses(DecompressingSource& source, const std::vector<DecompressCase>& cases) {
  for (const DecompressCase& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{4093}, size_t{1} << 20}) {
      if (chunk == 1 && c.bytes.size() > 20000) continue;
      SCOPED_TRACE(testing::Message() << c.what << ", reads of " << chunk);
      MemorySource in(Bytes(c.bytes), c.bytes.size());
      source.Start(in);
      const ReadOut out = ReadAll(source, chunk);
      EXPECT_EQ(out.code, c.code);
      if (c.code == 0) {
        EXPECT_TRUE(out.bytes == c.unpacked);
      }
    }
  }
}

/// The code of a failed read of the input comes through as it is, wherever the input fails: at
/// its start, within the first refill, within a later one, or where the next member of
/// `stream + stream` would begin (`stream` of more than 300,000 bytes).
inline void ExpectPassesOnTheInputsCode(DecompressingSource& source, const std::string& stream) {
  for (size_t good : {size_t{0}, size_t{1000}, size_t{300000}, stream.size()}) {
    SCOPED_TRACE(good);
    FailingSource in(stream + stream, good, io_code::kAccessDenied);
    source.Start(in);
    EXPECT_EQ(ReadAll(source, 65536).code, io_code::kAccessDenied);
  }
}

/// Started again within the member of `first`, `source` reads `second` from its first byte and
/// gives `unpacked`.
inline void ExpectStartsAgainWithinAMember(DecompressingSource& source, const std::string& first,
                                           const std::string& second, const std::string& unpacked) {
  MemorySource one(Bytes(first), first.size());
  source.Start(one);
  std::string part(1000, '\0');
  size_t got = 0;
  ASSERT_EQ(source.Read(reinterpret_cast<unsigned char*>(part.data()), part.size(), got), 0);
  ASSERT_EQ(got, part.size());
  MemorySource two(Bytes(second), second.size());
  source.Start(two);
  const ReadOut out = ReadAll(source, 65536);
  EXPECT_EQ(out.code, 0);
  EXPECT_TRUE(out.bytes == unpacked);
}

}  // namespace rwpm::test
