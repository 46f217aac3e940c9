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
  const int32_t bad = io_code::kDataError;
  std::vector<test::DecompressCase> cases = test::SharedCases(one, kNoise, small_blocks, kText);
  cases.insert(cases.end(), {
      {"small streams", Bzip2(small) + Bzip2(small, 1) + "after", 0, small + small},
      {"streams of blocks of 100 kB, 900 kB, 100 kB, and an empty one",
       small_blocks + one + small_blocks + Bzip2(""), 0, kText + kNoise + kText},
      {"part of a signature after the last stream", one + "BZ", 0, kNoise},
      {"a signature and no stream after the last", one + "BZhjunk", bad, ""},
      // The block's CRC follows the stream's header (4 bytes) and the block's magic (6).
      {"a damaged block CRC", Flipped(one, 11), bad, ""},
      // The stream's CRC ends in the last byte or the one before it: this byte is all CRC.
      {"a damaged stream CRC", Flipped(one, one.size() - 3), bad, ""},
      {"cut within the header", one.substr(0, 3), bad, ""},
      {"cut within the stream's end", one.substr(0, one.size() - 2), bad, ""},
  });
  return cases;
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
