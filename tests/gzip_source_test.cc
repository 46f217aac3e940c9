// GzipSource over gzip streams made in memory: members one after another, what may follow the
// last, cut and damaged members, headers of every field, and the code of a failing input.
#include "streams/gzip_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/byte_streams.h"

namespace rwpm {
namespace {

using test::Flipped;
using test::Gzip;
using test::Noise;
using test::Text;

// Larger than the source's input buffer (256 KiB), so that its members span refills.
const std::string kNoise = Noise(600 * 1024);
const std::string kText = Text(200 * 1024);

// A member of `raw` under a header with every optional field and its CRC.
std::string WithFullHeader(const std::string& raw, size_t extra, size_t name) {
  return test::FullGzipHeader(extra, name) + Gzip(raw, true);
}

std::vector<test::DecompressCase> Cases() {
  const std::string one = Gzip(kNoise);
  const std::string full = WithFullHeader(kText, 10, 20);
  const std::string small = Text(3000);
  const int32_t bad = io_code::kDataError;
  std::vector<test::DecompressCase> cases = test::SharedCases(one, kNoise, Gzip(kText), kText);
  cases.insert(cases.end(), {
      {"small members", WithFullHeader(small, 5, 5) + Gzip(small) + "after", 0, small + small},
      {"three members, one of them empty", one + Gzip(kText) + Gzip(""), 0, kNoise + kText},
      {"half a signature after the last member", one + "\x1f", 0, kNoise},
      {"a signature and no member after the last", one + "\x1f\x8bjunk", bad, ""},
      {"every header field and its CRC", full, 0, kText},
      {"a header of 300 KiB", WithFullHeader(kText, 60000, 300000), 0, kText},
      {"a damaged header CRC", Flipped(full, full.size() - Gzip(kText, true).size() - 1), bad, ""},
      {"a damaged CRC-32", Flipped(one, one.size() - 8), bad, ""},
      {"a damaged length", Flipped(one, one.size() - 1, 7), bad, ""},
      {"cut within the header", one.substr(0, 5), bad, ""},
      {"cut within the trailer", one.substr(0, one.size() - 3), bad, ""},
  });
  return cases;
}

TEST(GzipSourceTest, ReadsMembersAndFailsDamage) {
  GzipSource gzip;
  test::ExpectDecompresses(gzip, Cases());
}

TEST(GzipSourceTest, PassesOnTheInputsCode) {
  GzipSource gzip;
  test::ExpectPassesOnTheInputsCode(gzip, Gzip(kNoise));
}

TEST(GzipSourceTest, StartsAgainWithinAMember) {
  GzipSource gzip;
  test::ExpectStartsAgainWithinAMember(gzip, Gzip(kNoise), Gzip(kText), kText);
}

}  // namespace
}  // namespace rwpm
