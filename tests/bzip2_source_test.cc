// Bzip2Source over bzip2 streams made in memory: streams one after another (of other block sizes,
// so the kept block table must grow and be reused), what may follow the last, cut and damaged
// streams, and the code of a failing input.
#include "streams/bzip2_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/byte_streams.h"

namespace rwpm {
namespace {

using test::Bzip2;
using test::Flipped;
using test::Noise;
using test::Text;

// Larger than the source's input buffer (256 KiB), so that its streams span refills.
const std::string kNoise = Noise(400 * 1024);
const std::string kText = Text(300 * 1024);

std::vector<test::DecompressCase> Cases() {
  const std::string one = Bzip2(kNoise);
  const std::string small_blocks = Bzip2(kText, 1);
  const std::string small = Text(3000);
  return {
      {"one stream", one, 0, kNoise},
      {"small streams", Bzip2(small) + Bzip2(small, 1) + "after", 0, small + small},
      {"streams of blocks of 100 kB, 900 kB, 100 kB, and an empty one",
       small_blocks + one + small_blocks + Bzip2(""), 0, kText + kNoise + kText},
      {"bytes after the last stream", one + "not bzip2", 0, kNoise},
      {"zeros after the last stream", one + std::string(1000, '\0'), 0, kNoise},
      {"part of a signature after the last stream", one + "BZ", 0, kNoise},
      {"a signature and no stream after the last", one + "BZhjunk", io_code::kDataError, ""},
      // The block's CRC follows the stream's header (4 bytes) and the block's magic (6).
      {"a damaged block CRC", Flipped(one, 11), io_code::kDataError, ""},
      // The stream's CRC ends in the last byte or the one before it: this byte is all CRC.
      {"a damaged stream CRC", Flipped(one, one.size() - 3), io_code::kDataError, ""},
      {"damaged data", Flipped(one, one.size() / 2, 3), io_code::kDataError, ""},
      {"a damaged second stream", one + Flipped(small_blocks, 2000), io_code::kDataError, ""},
      {"nothing", "", io_code::kDataError, ""},
      {"cut within the header", one.substr(0, 3), io_code::kDataError, ""},
      {"cut within a block", one.substr(0, one.size() / 2), io_code::kDataError, ""},
      {"cut within the stream's end", one.substr(0, one.size() - 2), io_code::kDataError, ""},
      {"the second stream cut", one + small_blocks.substr(0, 3000), io_code::kDataError, ""},
  };
}

TEST(Bzip2SourceTest, ReadsStreamsAndFailsDamage) {
  Bzip2Source bzip2;
  test::ExpectDecompresses(bzip2, Cases());
}

TEST(Bzip2SourceTest, PassesOnTheInputsCode) {
  Bzip2Source bzip2;
  test::ExpectPassesOnTheInputsCode(bzip2, Bzip2(kNoise));
}

TEST(Bzip2SourceTest, StartsAgainWithinAStream) {
  Bzip2Source bzip2;
  test::ExpectStartsAgainWithinAMember(bzip2, Bzip2(kNoise), Bzip2(kText, 1), kText);
}

}  // namespace
}  // namespace rwpm
