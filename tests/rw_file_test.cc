/*
 * Writes hour files byte by byte into a temporary folder, has AddHourFile read each one into a
 * grid of sums, and compares the returned I/O code, the grid's total and chosen cells with numbers
 * worked out separately. The inputs are real files, hand-made headers around marked data areas,
 * files cut at many lengths, and paths that can't be read. A file that ends early still leaves its
 * whole words in the grid, while a refused header leaves nothing, so both the code and the sum
 * matter. Tests that loop over files clear the grid before each one, or the previous file's cells
 * would count again.
 */
#include "core/rw_file.h"
#include "hours/hour_content.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "core/cell_words.h"
#include "core/failure.h"
#include "core/radar_unit_1.h"
#include "support/program.h"
#include "support/python_model.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::MakeRwFile;
using test::TempDir;
using test::WriteFile;

// GoogleTest builds a new fixture for each TEST_F, so folder, readers and grid start fresh per
// test. Within one test the same readers serve each case in turn, so a case also runs with
// whatever an earlier, perhaps failed, file left in them.
class RwFileTest : public testing::Test {
 protected:
  // Adds the file at `file`; returns the I/O code it failed with, or 0.
  int32_t Add(const std::string& file) {
    // Only EInOutError becomes a code. Another exception type leaves this function and fails the
    // test, so it can't be mistaken for an expected I/O code.
    try {
      AddHourFile(DiskFiles(), file, *readers, *Summe);
    } catch (const EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  }
  // Each call writes to the same path, so a case's bytes must be written and added before the next
  // case starts.
  int32_t AddBytes(const std::string& bytes) {
    WriteFile(path, bytes);
    return Add(path);
  }
  uint64_t Sum() {
    // The start value is a uint64_t because std::accumulate adds in the type of that argument; a
    // plain 0 would sum in int.
    const auto& t = test::AllTotals(*Summe);
    return std::accumulate(t.begin(), t.end(), uint64_t{0});
  }

  // Must stay declared before `path`: members are initialised in declaration order, and `path` is
  // built from dir.path().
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
    // If there were no byte 3, find would return npos and the + 1 would wrap to 0, which fails
    // here too. As an ASSERT it also keeps the loop below from reading at a wrong offset.
    ASSERT_EQ(bytes.find('\3') + 1, f.header);
    // Keeps the loop's indexes inside `bytes`; the last one is f.header + kDataBytes - 1.
    ASSERT_GE(bytes.size(), f.header + kDataBytes);
    Summe->Clear();
    const std::string file = dir.path() + f.name;
    WriteFile(file, bytes);
    ASSERT_EQ(Add(file), 0);
    EXPECT_EQ(Sum(), f.total);
    const auto& totals = test::AllTotals(*Summe);
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      // Cell i takes the bytes at header + 2i and the one after: with the 134-byte header, cell 1
      // is bytes 136 and 137. The cast matters where char is signed, as a byte 0xC4 would
      // otherwise be -60.
      const auto r1 = static_cast<uint8_t>(bytes[f.header + 2 * i]);
      const auto r2 = static_cast<uint8_t>(bytes[f.header + 2 * i + 1]);
      // An ASSERT, so that a shifted data area gives one message and not one for each of the
      // cells.
      ASSERT_EQ(totals[i], static_cast<uint64_t>(Radar_Unit_1::BitStringCellValue(r1, r2))) << i;
    }
  }
}

// What the header and the bytes after the data area may be: only the first byte 3 counts, and a
// byte 3 in the data area or the trailer means nothing.
TEST_F(RwFileTest, HeaderAndTrailer) {
  // Written low byte first, these are the bytes 03 03 07 00 03 00, so the data area itself begins
  // with byte 3. A reader that skipped further than the first one would shift the words and miss
  // the sum of 771 + 7 + 3 = 781.
  const std::vector<uint16_t> words = {0x0303, 7, 0x0003};
  const uint64_t total = 0x303 + 7 + 3;
  // The header of all other bytes gives its length, 7, because its first byte is NUL and a plain C
  // string would end there. The long headers put byte 3 at offsets kDataBytes, kDataBytes + 1 and
  // kDataBytes + 10, around the border between two reads.
  const struct {
    const char* what;
    std::string header, trailer;
  } cases[] = {
      {"first byte 3", "\3", ""},
      {"usual header", "RW030950100000814BY1620069VS 3SW   2.13.1PR E-01INT  60GP 900x 900MS\3", ""},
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
    // The sum alone would also hold if the words went to the wrong cells; this pins the first word
    // to the first cell.
    EXPECT_EQ(test::TotalAt(*Summe, 1, 1), 0x303u);
  }
}

TEST_F(RwFileTest, FilesThatEndTooEarly) {
  // With 1 in each cell, the sum is the number of words that were added.
  const std::vector<uint16_t> ones(SumGrid::kCells, 1);
  // The header takes 4 bytes, so the cut at 5 leaves half a word, which adds nothing. Cutting one
  // byte or two from the end loses the same last word, hence the equal counts.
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
  // Takes bits 7 to 22 of the product, so neighbouring words differ widely: word 0 is 0 and word 1
  // is 28403 (0x6EF3). Many words carry flag bits this way, which is why the expected sums go
  // through CellValue.
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  const std::string header = "RW header\3";
  const std::string full = MakeRwFile(header, words, "trailer");
  // prefix[k] is the sum of the first k words. The extra entry makes prefix[0] = 0 stand for a cut
  // before the first whole word and prefix.back() for the complete area.
  std::vector<uint64_t> prefix(words.size() + 1, 0);
  for (size_t i = 0; i < words.size(); ++i) prefix[i + 1] = prefix[i] + CellValue(words[i]);

  std::vector<size_t> lengths;
  for (size_t n = 0; n < header.size() + 40; ++n) lengths.push_back(n);
  // The step is odd, so the cuts alternate between whole words and half words. Around both ends of
  // the data area the other two loops try each length.
  for (size_t n = header.size() + 40; n < header.size() + kDataBytes; n += 6007) lengths.push_back(n);
  for (size_t n = header.size() + kDataBytes - 40; n <= full.size(); ++n) lengths.push_back(n);
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    Summe->Clear();
    const int32_t code = AddBytes(full.substr(0, n));
    // Compares first because the lengths are unsigned: a cut inside the header would wrap to a
    // huge number. With the 10-byte header, n = 13 leaves 3 data bytes, so one whole word and
    // prefix[1].
    const size_t data = n > header.size() ? n - header.size() : 0;
    if (data < kDataBytes) {
      ASSERT_EQ(code, io_code::kReadPastEnd);
      ASSERT_EQ(Sum(), prefix[data / 2]);
    } else {
      // Reached from the first length that completes the data area; a missing or cut trailer is no
      // error.
      ASSERT_EQ(code, 0);
      ASSERT_EQ(Sum(), prefix.back());
    }
  }
}

// The grid that the header names decides the data area and where its cells go. The words of a
// climatology-sized area (both grids are 900 columns wide, so word k is column k % 900 of row
// k / 900, from 0) carry markers, each a bit of its own, where a cell's place tells the grids
// apart.
TEST_F(RwFileTest, TheHeadersGrid) {
  std::vector<uint16_t> words(kRadklimGrid.Cells());
  const auto word = [&](int row, int column) -> uint16_t& {
    return words[static_cast<size_t>(row) * 900 + static_cast<size_t>(column)];
  };
  // On the climatology's grid, x = column + 81 and y = row - 99, so row 100, column 0 gives (81,
  // 1) and row 999, column 819 gives (900, 900). Read as the product's grid, x = column + 1 and y
  // = row + 1, so the same word lands on (1, 101).
  word(100, 0) = 1;    // the climatology's first row and column on the product grid: (81, 1)
  word(0, 0) = 2;      // south of the product grid
  word(999, 819) = 4;  // the last cell on the product grid: (900, 900)
  word(500, 820) = 8;  // east of it
  word(1000, 5) = 16;  // north of it
  word(99, 3) = 32;    // south of it
  // Were the no-data bit ignored, the 64 would show up in the sum.
  word(600, 400) = 0x2000 | 64;  // no data: nothing either way
  std::string area(kRadklimGrid.Bytes(), '\0');
  for (size_t i = 0; i < words.size(); ++i) {
    area[2 * i] = static_cast<char>(words[i] & 0xFF);
    area[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  const std::string product_area = area.substr(0, kDataBytes);
  using Cells = std::vector<std::pair<std::pair<int, int>, uint64_t>>;  // (x, y), total
  // The same area read as the product's 900 x 900: the first 810,000 words.
  const Cells as_product = {{{1, 1}, 2}, {{1, 101}, 1}, {{821, 501}, 8}, {{4, 100}, 32}};
  const Cells as_radklim = {{{81, 1}, 1}, {{900, 900}, 4}};
  // A header of the climatology's fields around `gp`, whose BY gives the length of a file of
  // `data` bytes after it.
  const auto header = [](const std::string& gp, size_t data, const std::string& sw = "   2.18.3") {
    const std::string rest = "VS 3SW" + sw + "PR E-01INT  60U0" + gp + "MF 00000001VR2017.002MS  9<boo,ros>";
    const std::string head = "RW310850100001217BY";
    // Counts everything in the file but BY's own digits; the 1 is the closing byte 3.
    const size_t others = head.size() + rest.size() + 1 + data;
    // BY counts its own digits, so their number must be known before the value is. For the
    // product's area and the default SW, others is 1,620,097, which has 7 digits, so the field
    // reads BY1620104: a header of 104 bytes and 1,620,000 of data.
    const size_t by_digits = std::to_string(others + 7).size();
    return head + std::to_string(others + by_digits) + rest + "\3";
  };
  const size_t whole = kRadklimGrid.Bytes(), product = kDataBytes;
  // Refused headers expect no cells, but files that end early expect those already read: 500 whole
  // rows hold the marker in row 100 and not the one in row 999. In the case with a token in the
  // data area, its 12 characters replace words 0 to 5. The marker 2 in word 0 is therefore gone,
  // and the new words are all 0x2000 or more and add nothing.
  const struct {
    const char* what;
    std::string bytes;
    int32_t code;
    Cells cells;  // all that gets anything
  } cases[] = {
      {"no grid named", "RW\3" + product_area, 0, as_product},
      {"the product's grid", header("GP 900x 900", product) + product_area, 0, as_product},
      {"the climatology's grid", header("GP1100x 900", whole) + area, 0, as_radklim},
      {"the climatology's, a trailer past BY", header("GP1100x 900", whole) + area + "\3GP", 0,
       as_radklim},
      {"the climatology's, no BY, a trailer", "GP1100x 900\3" + area + "GP 900x 900\3", 0,
       as_radklim},
      {"the climatology's, a header longer than a read",
       "GP1100x 900" + std::string(kDataBytes + 10, 'h') + "\3" + area, 0, as_radklim},
      {"numbers without blanks", header("GP1100x900", whole) + area, 0, as_radklim},
      {"numbers without blanks, no BY", "GP1100x900 \3" + area, 0, as_radklim},
      {"GP within the value of SW", header("GP1100x 900", whole, " GP2.18.3") + area, 0,
       as_radklim},
      {"GP within the text of MS", "GP1100x 900MS 11<GP 900x 900>\3" + area, 0, as_radklim},
      {"a token in the data area only", "RW\3GP1100x 900 " + product_area.substr(12), 0,
       {{{1, 101}, 1}, {{821, 501}, 8}, {{4, 100}, 32}}},
      {"a capital X", header("GP1100X 900", whole) + area, io_code::kBinaryGrid, {}},
      {"a tab", header("GP1100x\t900", whole) + area, io_code::kBinaryGrid, {}},
      {"a token that doesn't read", "GP11O0x 900\3" + area, io_code::kBinaryGrid, {}},
      {"a token cut by the header's end", "RW GP1100x 90\3" + area, io_code::kBinaryGrid, {}},
      {"two GP fields", header("GP 900x 900GP1100x 900", whole) + area, io_code::kBinaryGrid, {}},
      {"two GP fields, no BY", "GP1100x 900 GP 900x 900\3" + area, io_code::kBinaryGrid, {}},
      {"BY of the climatology's, the product's grid", header("GP 900x 900", whole) + area,
       io_code::kBinaryGrid, {}},
      {"BY of the product's, the climatology's grid", header("GP1100x 900", product) + area,
       io_code::kBinaryGrid, {}},
      {"BY a byte long", header("GP1100x 900", whole + 1) + area + "\3", io_code::kBinaryGrid, {}},
      {"BY of more digits than fit", "RW310850100001217BY99999999999999999999GP1100x 900\3" + area,
       io_code::kBinaryGrid, {}},
      {"1200 x 1100", header("GP1200x1100", 2 * 1200 * 1100) + area + area, io_code::kBinaryGrid,
       {}},
      {"a local composite's 460 x 460", "GP 460x 460\3" + area, io_code::kBinaryGrid, {}},
      {"900 x 1100", "GP 900x1100\3" + area + area, io_code::kBinaryGrid, {}},
      {"the climatology's, cut short", "GP1100x 900\3" + area.substr(0, 2 * 500 * 900 + 1),
       io_code::kReadPastEnd, {{{81, 1}, 1}}},
      {"the climatology's, cut short of BY",
       header("GP1100x 900", whole) + area.substr(0, 2 * 500 * 900 + 1), io_code::kReadPastEnd,
       {{{81, 1}, 1}}},
      {"the climatology's, a product's area long", "GP1100x 900\3" + product_area,
       io_code::kReadPastEnd, {{{81, 1}, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Summe->Clear();
    EXPECT_EQ(AddBytes(c.bytes), c.code);
    uint64_t sum = 0;
    for (const auto& [cell, total] : c.cells) {
      EXPECT_EQ(test::TotalAt(*Summe, cell.first, cell.second), total)
          << cell.first << ", " << cell.second;
      sum += total;
    }
    // Together with the cell checks this shows that nothing went to a cell that the case doesn't
    // list.
    EXPECT_EQ(Sum(), sum);
  }
}

// The real climatology hour: what its cells hold, and every product cell through the offset
// against an independent model (tests/hdf5/period_model.py).
TEST_F(RwFileTest, RealClimatologyHour) {
  const std::string bytes = test::RealRwFile("raa01-rw2017.002_10000-1712310850-dwd---bin");
  const size_t header = bytes.find('\3') + 1;
  ASSERT_EQ(header, 164u);
  ASSERT_EQ(bytes.size(), header + kRadklimGrid.Bytes());
  EXPECT_NE(bytes.substr(0, header).find("GP1100x 900"), std::string::npos);
  size_t no_data = 0, clutter = 0, used = 0;
  uint64_t sum = 0, largest = 0;
  // Each pair starts as an empty range, the minimum past the last index and the maximum before the
  // first, so the first cell used sets both.
  int rows[2] = {1100, -1}, columns[2] = {900, -1};
  for (size_t i = 0; i < kRadklimGrid.Cells(); ++i) {
    const auto w = static_cast<uint16_t>(static_cast<uint8_t>(bytes[header + 2 * i]) |
                                         static_cast<uint8_t>(bytes[header + 2 * i + 1]) << 8);
    // Both flags are counted before the skip below, as a flagged word is not among the cells used.
    no_data += (w & 0x2000) != 0;
    clutter += (w & 0x8000) != 0;
    // 8192 is 0x2000, so this leaves out words with any of the top three bits set.
    if (w >= 8192) continue;
    ++used;
    sum += CellValue(w);
    largest = std::max<uint64_t>(largest, CellValue(w));
    const int row = static_cast<int>(i / 900), column = static_cast<int>(i % 900);
    rows[0] = std::min(rows[0], row), rows[1] = std::max(rows[1], row);
    columns[0] = std::min(columns[0], column), columns[1] = std::max(columns[1], column);
  }
  EXPECT_EQ(no_data, 554836u);
  EXPECT_EQ(clutter, 1037u);
  EXPECT_EQ(used, 434127u);
  EXPECT_EQ(sum, 696320u);
  EXPECT_EQ(largest, 62u);
  // The product grid covers rows 100 to 999 and columns 0 to 819. The real hour's cells reach past
  // it to the south, north and east, so the offset's borders are tried with real data.
  EXPECT_EQ(rows[0], 99);
  EXPECT_EQ(rows[1], 1009);
  EXPECT_EQ(columns[0], 131);
  EXPECT_EQ(columns[1], 820);

  const std::string file = dir.path() + "radklim";
  WriteFile(file, bytes);
  ASSERT_EQ(Add(file), 0);
  // 5,497 less than the sum over the whole climatology grid: that much lies outside the product's.
  EXPECT_EQ(Sum(), 690823u);

  RWPM_NEED_PYTHON_MODELS(python);
  test::RunModel(python, "period_model.py", {"1", dir.path() + "model", file});
  const std::string model = test::ReadFile(dir.path() + "model");
  // One 32-bit number for each cell; a shorter file would make the loop read past the end of
  // `model`.
  ASSERT_EQ(model.size(), 4 * SumGrid::kCells);
  const auto& totals = test::AllTotals(*Summe);
  for (size_t i = 0; i < SumGrid::kCells; ++i) {
    int32_t expected;
    std::memcpy(&expected, model.data() + 4 * i, sizeof expected);  // rows from the north
    // Turns the model's order, north row first, into the grid's, south row first: i = 0 becomes
    // cell 809,100, and i = 809,100 becomes cell 0.
    const size_t cell = (SumGrid::kRows - 1 - i / 900) * 900 + i % 900;
    ASSERT_EQ(totals[cell], static_cast<uint64_t>(expected)) << "row " << i / 900
                                                             << " from the north, column " << i % 900;
  }
}

// The real climatology hour with its header's fields changed in place (its BY still right): only
// a header read field by field gives its cells, or refuses it.
TEST_F(RwFileTest, RealClimatologyHeaderChanged) {
  const std::string real = test::RealRwFile("raa01-rw2017.002_10000-1712310850-dwd---bin");
  const struct {
    const char* what;
    std::string from, to;
    int32_t code;
  } cases[] = {
      {"as it is", "", "", 0},
      {"GP without blanks", "GP1100x 900MF", "GP1100x900 MF", 0},
      {"GP within SW", "SW   2.18.3", "SW GP2.18.3", 0},
      {"a tab in GP", "GP1100x 900", "GP1100x\t900", io_code::kBinaryGrid},
      {"a capital X in GP", "GP1100x 900", "GP1100X 900", io_code::kBinaryGrid},
      {"the product's GP", "GP1100x 900", "GP 900x 900", io_code::kBinaryGrid},
      {"the product's GP before its own", "VS 3SW   2.18.3", "GP 900x 900VS 3", io_code::kBinaryGrid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = real;
    if (!c.from.empty()) {
      // Equal lengths keep the file's size, and so BY, right and the data area in place. A refusal
      // then comes from the changed field alone.
      ASSERT_EQ(c.from.size(), c.to.size());
      // If `from` weren't in the file, find would give npos and replace would throw
      // std::out_of_range, so a case can't pass on an unchanged file.
      bytes.replace(bytes.find(c.from), c.from.size(), c.to);
    }
    Summe->Clear();
    EXPECT_EQ(AddBytes(bytes), c.code);
    EXPECT_EQ(Sum(), c.code == 0 ? 690823u : 0u);
  }
}

TEST_F(RwFileTest, FilesThatCannotBeRead) {
  // A valid file that would add 1. If a path were cut at its NUL, this file would be read, giving
  // code 0 and a sum of 1.
  WriteFile(dir.path() + "real", MakeRwFile("\3", {1}));
  mkdir((dir.path() + "directory").c_str(), 0755);
  // Code 2 is for a missing last part of the path, code 3 for a folder before it that is missing
  // or is a plain file.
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
  // The grid isn't cleared between these cases, so one check at the end covers them all.
  EXPECT_EQ(Sum(), 0u);
}

}  // namespace
}  // namespace rwpm
