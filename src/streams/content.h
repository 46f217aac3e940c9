// What a file or an archive member holds, told by its first bytes, never by its name, and the
// decompressor that a compressed content is read through.
#pragma once

#include <cstddef>

#include "core/byte_source.h"
#include "streams/bzip2_source.h"
#include "streams/gzip_source.h"

namespace rwpm {

enum class Content {
  kRw,     // anything else: taken for the bytes of an RW file
  kGzip,   // 1F 8B
  kBzip2,  // "BZh"
  kTar,    // "ustar" at offset 257 (POSIX and GNU tar)
  kHdf5,   // 89 48 44 46 0D 0A 1A 0A
};

/// The bytes needed to tell every kind apart.
constexpr size_t kContentHead = 262;

/// The kind of content whose first `size` bytes are at `head` (fewer than kContentHead only when
/// the content is that short).
Content DetectContent(const unsigned char* head, size_t size);

/// One decompressor per compressed content, made once and started on each stream that needs one.
struct Decompressors {
  /// Starts the decompressor of `content` on `in`, from its first byte, and gives it; nullptr
  /// for a content that is not compressed (plain, tar, HDF5), whose bytes are `in`'s own. Raises
  /// std::bad_alloc for bzip2 without bzip2_room.
  ByteSource* Start(Content content, ByteSource& in);

  /// Whether a bzip2 stream may be read: libbz2 takes up to 3.5 MB for its block table, which a
  /// thread whose memory was reckoned without it has no room for.
  bool bzip2_room = true;

  GzipSource gzip;
  Bzip2Source bzip2;
};

}  // namespace rwpm
