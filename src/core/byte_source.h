// The bytes of one stream, read strictly in order: a file, an inflated file, an archive member.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rwpm {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads the next bytes into `buffer` until `capacity` bytes came or the stream ended; `got`
  /// says how many came, so fewer than `capacity` means the end. Returns 0 or the I/O code of the
  /// failure (the bytes before it may have come).
  virtual int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) = 0;
};

/// Reads `in` to its end through `buffer` (`size` bytes), dropping what comes, so that a
/// decompressor makes the checks it makes only at the end of what it inflates (a CRC, a length,
/// the stream's end). Returns 0 or the code of the failed read.
inline int32_t ReadToEnd(ByteSource& in, unsigned char* buffer, size_t size) {
  size_t got = 0;
  do {
    if (const int32_t code = in.Read(buffer, size, got)) return code;
  } while (got == size);
  return 0;
}

}  // namespace rwpm
