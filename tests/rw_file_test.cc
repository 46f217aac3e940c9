#include "rw_file.h"
#include "hours/hour_content.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "cell_words.h"
#include "failure.h"
#include "radar_unit_1.h"
#include "support/program.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::MakeRwFile;
using test::TempDir;
using test::WriteFile;

class RwFileTest : public testing::Test {
 protected:
  // Adds the file at `path`; returns the I/O code it failed with, or 0.
  int32_t Add(const std::string& path) {
    try {
      AddHourFile(path, *readers, *Summe);
    } catch (const EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  }
  int32_t AddBytes(const std::string& bytes) {
    WriteFile(path, bytes);
    return Add(path);
  }
  uint64_t Sum() {
    const auto& t = test::AllTotals(*Summe);
    return std::accumulate(t.begin(), t.end(), uint64_t{0});
  }

  TempDir dir;
  const std::string path = dir.path() + "rw";
  std::unique_ptr<HourReaders> readers = std::make_unique<HourReaders>();
  std::unique_ptr<SumGrid> Summe = std::make_unique<SumGrid>();
};

TEST_F(RwFileTest, RealFilesCellByCell) {
  const struct {
    const char* name;
    size_t header;
    uint64_t total;
  } files[] = {{"raa01-rw_10000-1408030950-dwd---bin", 130, 736092},
               {"raa01-rw_10000-1408102050-dwd---bin", 134, 4222514}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string bytes = test::RealRwFile(f.name);
    ASSERT_EQ(bytes.find('\3') + 1, f.header);
    ASSERT_GE(bytes.size(), f.header + kDataBytes);
    Summe->Clear();
    const std::string file = dir.path() + f.name;
    WriteFile(file, bytes);
    ASSERT_EQ(Add(file), 0);
    EXPECT_EQ(Sum(), f.total);
    const auto& totals = test::AllTotals(*Summe);
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      const auto r1 = static_cast<uint8_t>(bytes[f.header + 2 * i]);
      const auto r2 = static_cast<uint8_t>(bytes[f.header + 2 * i + 1]);
      ASSERT_EQ(totals[i], static_cast<uint64_t>(Radar_Unit_1::BitStringCellValue(r1, r2))) << i;
    }
  }
}

// What the header and the bytes after the data area may be: only the first byte 3 counts, and a
// byte 3 in the data area or the trailer means nothing.
TEST_F(RwFileTest, HeaderAndTrailer) {
  const std::vector<uint16_t> words = {0x0303, 7, 0x0003};
  const uint64_t total = 0x303 + 7 + 3;
  const struct {
    const char* what;
    std::string header, trailer;
  } cases[] = {
      {"first byte 3", "\3", ""},
      {"usual header", "RW030950100000814BY1620130VS 3SW   2.13.1PR E-01INT  60GP 900x 900MS\3", ""},
      {"all other bytes", std::string("\0\1\2\4\xff\x80 ", 7) + "\3", ""},
      {"trailer", "\3", "\3\3\xff\xff trailing bytes"},
      {"trailer of a whole data area", "H\3", std::string(kDataBytes, '\x01')},
      {"header longer than one read", std::string(kDataBytes + 10, 'h') + "\3", "\3"},
      {"header that fills the first read", std::string(kDataBytes, 'h') + "\3", ""},
      {"header of exactly one read", std::string(kDataBytes + 1, 'h') + "\3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Summe->Clear();
    ASSERT_EQ(AddBytes(MakeRwFile(c.header, words, c.trailer)), 0);
    EXPECT_EQ(Sum(), total);
    EXPECT_EQ(test::TotalAt(*Summe, 1, 1), 0x303u);
  }
}

TEST_F(RwFileTest, FilesThatEndTooEarly) {
  const std::vector<uint16_t> ones(SumGrid::kCells, 1);
  const std::string full = MakeRwFile("HDR\3", ones);
  const struct {
    const char* what;
    std::string bytes;
    uint64_t added;
  } cases[] = {
      {"empty", "", 0},
      {"no byte 3", std::string(5000, 'A'), 0},
      {"no byte 3, longer than one read", std::string(kDataBytes + 5000, 'A'), 0},
      {"header only", "HDR\3", 0},
      {"one byte short", full.substr(0, full.size() - 1), SumGrid::kCells - 1},
      {"one word short", full.substr(0, full.size() - 2), SumGrid::kCells - 1},
      {"one byte into the data", full.substr(0, 5), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Summe->Clear();
    EXPECT_EQ(AddBytes(c.bytes), io_code::kReadPastEnd);
    EXPECT_EQ(Sum(), c.added);
  }
  EXPECT_EQ(test::TotalAt(*Summe, 900, 900), 0u);  // the last word, whose high byte is missing
}

// A good file cut at many lengths: until the data area is complete every cut fails with code 100
// after adding exactly the whole words before it.
TEST_F(RwFileTest, TruncationSweep) {
  std::vector<uint16_t> words(SumGrid::kCells);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  const std::string header = "RW header\3";
  const std::string full = MakeRwFile(header, words, "trailer");
  std::vector<uint64_t> prefix(words.size() + 1, 0);
  for (size_t i = 0; i < words.size(); ++i) prefix[i + 1] = prefix[i] + CellValue(words[i]);

  std::vector<size_t> lengths;
  for (size_t n = 0; n < header.size() + 40; ++n) lengths.push_back(n);
  for (size_t n = header.size() + 40; n < header.size() + kDataBytes; n += 6007) lengths.push_back(n);
  for (size_t n = header.size() + kDataBytes - 40; n <= full.size(); ++n) lengths.push_back(n);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    Summe->Clear();
    const int32_t code = AddBytes(full.substr(0, n));
    const size_t data = n > header.size() ? n - header.size() : 0;
    if (data < kDataBytes) {
      ASSERT_EQ(code, io_code::kReadPastEnd);
      ASSERT_EQ(Sum(), prefix[data / 2]);
    } else {
      ASSERT_EQ(code, 0);
      ASSERT_EQ(Sum(), prefix.back());
    }
  }
}

TEST_F(RwFileTest, FilesThatCannotBeRead) {
  WriteFile(dir.path() + "real", MakeRwFile("\3", {1}));
  mkdir((dir.path() + "directory").c_str(), 0755);
  const struct {
    const char* what;
    std::string path;
    int32_t code;
  } cases[] = {
      {"gone", dir.path() + "gone", 2},
      {"directory gone", dir.path() + "gone/rw", 3},
      {"a file as directory", dir.path() + "real/rw", 3},
      {"a directory", dir.path() + "directory", 5},
      // Must not read the file that the part before the NUL names.
      {"NUL in the name", dir.path() + std::string("real\0x", 6), 123},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Add(c.path), c.code);
  }
  EXPECT_EQ(Sum(), 0u);
}

}  // namespace
}  // namespace rwpm
