/*
 * Tells a content's kind from its first bytes and starts the matching decompressor, which
 * Decompressors keeps: starting the same kind again redirects the source returned earlier.
 */
#include "streams/content.h"

#include <new>

#include <cstring>

#include "streams/hdf5_signature.h"

namespace rwpm {

namespace {

bool StartsWith(const unsigned char* head, size_t size, size_t at, const char* magic, size_t n) {
  // The size test comes first, so memcmp stays within the head: "ustar" needs 257 + 5 = 262 bytes,
  // and anything shorter falls through to kRw.
  return size >= at + n && std::memcmp(head + at, magic, n) == 0;
}

}  // namespace

Content DetectContent(const unsigned char* head, size_t size) {
  if (StartsWith(head, size, 0, kHdf5Signature, kHdf5SignatureSize)) return Content::kHdf5;
  if (StartsWith(head, size, 0, "\x1f\x8b", 2)) return Content::kGzip;
  if (StartsWith(head, size, 0, "BZh", 3)) return Content::kBzip2;
  if (StartsWith(head, size, 257, "ustar", 5)) return Content::kTar;
  return Content::kRw;
}

ByteSource* Decompressors::Start(Content content, ByteSource& in) {
  switch (content) {
    case Content::kGzip:
      gzip.Start(in);
      return &gzip;
    case Content::kBzip2:
      // Raised before Start, so bzip2 keeps its state.
      if (!bzip2_room) throw std::bad_alloc();
      bzip2.Start(in);
      return &bzip2;
    case Content::kRw:
    case Content::kTar:
    case Content::kHdf5:
      break;
  }
  return nullptr;
}

}  // namespace rwpm
