// A compressed hour counts only once its whole stream has been checked. A real hour, gzipped and
// bzip2'd, damaged a bit at a time over its length or cut within its trailer, either fails with 23
// or adds exactly the true hour, never another grid; the valid forms of the formats still read.
#include "hours/hour_content.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/byte_streams.h"
#include "support/grid_diff.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"

namespace rwpm {
namespace {

using test::Bzip2;
using test::Flipped;

const char kHour[] = "raa01-rw_10000-1408030950-dwd---bin";
constexpr size_t kRealGzipHeader = 46;  // its fixed part and the file's name

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A gzip member of the real hour's deflate data and trailer under a header with every optional
// field (`extra` bytes of extra field, `name` bytes of name) and its CRC.
std::string WithHeader(const std::string& real_gz, size_t extra, size_t name) {
  return test::FullGzipHeader(extra, name) + real_gz.substr(kRealGzipHeader);
}

class CompressedHourTest : public testing::Test {
 protected:
  // The code that adding `bytes` as an hour fails with, or 0 and its totals.
  int32_t Add(const std::string& bytes, std::vector<uint64_t>& totals) {
    SumGrid Summe;
    MemorySource in(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    try {
      AddHourContent(in, readers, Summe);
    } catch (const EInOutError& e) {
      return e.ErrorCode;
    }
    totals = test::AllTotals(Summe);
    return 0;
  }
  // 23, or exactly the true hour; counts the failures.
  void ExpectFailsOrTrue(const std::string& bytes, int& failed) {
    std::vector<uint64_t> totals;
    const int32_t code = Add(bytes, totals);
    if (code == io_code::kDataError) {
      ++failed;
      return;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(test::SameTotals(truth, totals)) << "a grid other than the true hour's";
  }

  HourReaders readers;  // one for every case, as a run's thread keeps them from hour to hour
  const std::string raw = test::RealRwFile(kHour);
  const std::string gz = ReadBytes(RWPM_SAMPLE_DATA "/" + std::string(kHour) + ".gz");
  const std::string bz2 = Bzip2(raw);
  std::vector<uint64_t> truth;

  void SetUp() override {
    ASSERT_EQ(Add(raw, truth), 0);
    ASSERT_GT(gz.size(), kRealGzipHeader);
  }
};

// One bit of every few bytes after the magic (the bit taken in turn), and every bit of the
// trailers: never another grid. The stride leaves the files' starts and ends to the rows below.
TEST_F(CompressedHourTest, BitFlipsFailOrGiveTheTrueHour) {
  const struct {
    const char* form;
    const std::string& bytes;
    size_t magic;
    size_t trailer;  // bytes of the stream's end whose every bit is flipped
  } forms[] = {{"gzip", gz, 2, 12}, {"bzip2", bz2, 3, 12}};
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    const size_t size = f.bytes.size();
    const size_t stride = size / 300 + 1;
    int failed = 0, cases = 0;
    for (size_t at = f.magic; at < size - f.trailer; at += stride, ++cases) {
      SCOPED_TRACE(at);
      ExpectFailsOrTrue(Flipped(f.bytes, at, static_cast<int>(at % 8)), failed);
    }
    for (size_t at = size - f.trailer; at < size; ++at) {
      for (int bit = 0; bit < 8; ++bit, ++cases) {
        SCOPED_TRACE(testing::Message() << at << " bit " << bit);
        ExpectFailsOrTrue(Flipped(f.bytes, at, bit), failed);
      }
    }
    // Most flips are caught; those that are not fall on bits the format leaves free.
    EXPECT_GT(failed, cases * 9 / 10);
  }
}

// Damage that the inflater takes for valid data and that only the checks at the stream's end
// reveal; and a stream cut within its trailer, as gzip's last 8 bytes and bzip2's last 10 hold it.
TEST_F(CompressedHourTest, DamageOnlyTheEndRevealsFails) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"gzip, byte 5290 ^ 4: inflates to more than the RW file", Flipped(gz, 5290, 2)},
      {"gzip, its CRC-32", Flipped(gz, gz.size() - 8, 0)},
      {"gzip, its length", Flipped(gz, gz.size() - 1, 7)},
      {"gzip, a damaged member after the one of the RW file", gz + Flipped(gz, 5290, 2)},
      {"bzip2, a damaged stream after the one of the RW file", bz2 + Flipped(bz2, 2000, 3)},
  };
  for (size_t cut = 1; cut <= 9; ++cut) {
    cases.emplace_back("gzip without its last " + std::to_string(cut), gz.substr(0, gz.size() - cut));
  }
  for (size_t cut = 1; cut <= 10; ++cut) {
    cases.emplace_back("bzip2 without its last " + std::to_string(cut),
                       bz2.substr(0, bz2.size() - cut));
  }
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::vector<uint64_t> totals;
    EXPECT_EQ(Add(bytes, totals), io_code::kDataError);
  }
}

// Valid streams of the forms the formats allow read as the true hour: several members or streams,
// headers of every field and far longer than a read, a member that starts in a read's last byte.
TEST_F(CompressedHourTest, ValidFormsRead) {
  // So long a name that the member after it starts in the last byte of the inflater's first
  // read of 256 KiB.
  const std::string first = WithHeader(gz, 0, 0);
  const std::string in_last_byte = WithHeader(gz, 0, 256 * 1024 - 1 - first.size()) + gz;
  ASSERT_EQ(in_last_byte.size() - gz.size(), 256u * 1024 - 1);
  const std::pair<const char*, std::string> cases[] = {
      {"gzip with a header CRC", WithHeader(gz, 0, 0)},
      {"gzip with a header CRC over 300 KiB of header", WithHeader(gz, 60000, 300000)},
      {"two gzip members", gz + gz},
      {"two bzip2 streams", bz2 + bz2},
      {"a gzip member that starts in the last byte of a read", in_last_byte},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::vector<uint64_t> totals;
    ASSERT_EQ(Add(bytes, totals), 0);
    EXPECT_TRUE(test::SameTotals(truth, totals));
  }
  // The member that starts in the last byte is read, and checked.
  std::vector<uint64_t> totals;
  EXPECT_EQ(Add(Flipped(in_last_byte, in_last_byte.size() - 8, 0), totals), io_code::kDataError);
}

}  // namespace
}  // namespace rwpm
