// DetectContent tells the forms by their first bytes alone, a magic cut short being plain bytes;
// Decompressors starts the decompressor that a compressed content needs, and none for the others.
#include "streams/content.h"

#include <gtest/gtest.h>

#include <string>

#include "streams/memory_source.h"
#include "support/byte_streams.h"

namespace rwpm {
namespace {

// Rows below use all 8 bytes for a match and only the first 7 for a magic cut short.
const std::string kHdf5Magic("\x89HDF\r\n\x1a\n", 8);

// `magic` at offset 257 of a tar header's first bytes.
std::string TarHead(const std::string& magic) { return std::string(257, '\0') + magic; }

TEST(ContentTest, TellsTheFormByTheFirstBytes) {
  // The POSIX tar literal is split because \0 followed by 00 would merge into one octal escape,
  // and its length of 8 keeps the bytes from the NUL on. The cut tar magic ends at 257 + 4 = 261
  // bytes, one letter short. In the last row substr(2) makes room for gzip's two bytes, so ustar
  // stays at offset 257 and both magics are present: gzip wins.
  const struct {
    const char* what;
    std::string head;
    Content content;
  } cases[] = {
      {"gzip", "\x1f\x8b\x08", Content::kGzip},
      {"gzip's magic alone", "\x1f\x8b", Content::kGzip},
      {"bzip2", "BZh9", Content::kBzip2},
      {"HDF5", kHdf5Magic + "rest", Content::kHdf5},
      {"POSIX tar", TarHead(std::string("ustar\0" "00", 8)), Content::kTar},
      {"GNU tar", TarHead("ustar  \0"), Content::kTar},
      {"nothing", "", Content::kRw},
      {"half of gzip's magic", "\x1f", Content::kRw},
      {"bzip2's magic cut", "BZ", Content::kRw},
      {"HDF5's magic cut", kHdf5Magic.substr(0, 7), Content::kRw},
      {"tar's magic cut", TarHead("usta"), Content::kRw},
      {"an RW file's header", "RW030950100000814BY1620130VS 3SW   2.13.1PR E-01INT  60GP 900x 900MS",
       Content::kRw},
      {"gzip's magic before a tar's", "\x1f\x8b" + TarHead("ustar").substr(2), Content::kGzip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DetectContent(test::Bytes(c.head), c.head.size()), c.content);
  }
}

TEST(ContentTest, StartsTheDecompressorOfACompressedContent) {
  const std::string raw = test::Text(10000);
  const std::string gz = test::Gzip(raw);
  const std::string bz2 = test::Bzip2(raw);
  // One object serves every row, and the table holds the addresses of its members, so Start is
  // checked to return exactly that member and not merely some working decompressor.
  Decompressors decompressors;
  const struct {
    Content content;
    const std::string& bytes;
    ByteSource* decompressor;
  } cases[] = {
      {Content::kGzip, gz, &decompressors.gzip},
      {Content::kBzip2, bz2, &decompressors.bzip2},
      {Content::kRw, raw, nullptr},
      {Content::kTar, raw, nullptr},
      {Content::kHdf5, raw, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.content));
    // The source has to outlive the reads below, since the started decompressor draws its
    // compressed bytes from it.
    MemorySource in(test::Bytes(c.bytes), c.bytes.size());
    ByteSource* started = decompressors.Start(c.content, in);
    EXPECT_EQ(started, c.decompressor);
    if (started == nullptr) continue;
    const test::ReadOut out = test::ReadAll(*started, 4096);
    EXPECT_EQ(out.code, 0);
    EXPECT_TRUE(out.bytes == raw);
  }
}

}  // namespace
}  // namespace rwpm
