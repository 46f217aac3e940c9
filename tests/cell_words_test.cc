#include "core/cell_words.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/header_grid.h"
#include "core/radar_unit_1.h"
#include "support/grid_diff.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"

namespace rwpm {
namespace {

// The decoding loop against the bit-string definition, for every word value, as compiled for
// each instruction set (the program picks one by the processor, so each is pinned here): word w
// stands in cell w, so each total shows what its word added. The data starts at an odd address,
// as it does behind most headers, and the short form of the loop, for a data area that ends
// early, runs too.
class EveryLoop : public ::testing::TestWithParam<SimdLoop> {
 protected:
  void SetUp() override {
    if (!HasSimdLoop(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
  }
};

TEST_P(EveryLoop, AgreesWithTheBitStringsForEveryWord) {
  std::vector<uint16_t> words(65536);
  for (size_t w = 0; w < words.size(); ++w) words[w] = static_cast<uint16_t>(w);
  const std::string data = test::MakeRwFile("\3", words);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + 1;
  for (size_t count : {SumGrid::kCells, size_t{65536}, size_t{65535}}) {
    auto Summe = std::make_unique<SumGrid>();
    AddCellWordsWith(GetParam(), bytes, count, *Summe);
    const auto& totals = test::AllTotals(*Summe);
    for (uint32_t w = 0; w < 65536; ++w) {
      const int32_t expected =
          w < count ? Radar_Unit_1::BitStringCellValue(w & 0xFF, static_cast<uint8_t>(w >> 8)) : 0;
      ASSERT_EQ(totals[w], static_cast<uint64_t>(expected)) << "word " << w << " of " << count;
      ASSERT_EQ(CellValue(static_cast<uint16_t>(w)),
                Radar_Unit_1::BitStringCellValue(w & 0xFF, static_cast<uint8_t>(w >> 8)))
          << "word " << w;
    }
    for (size_t i = 65536; i < SumGrid::kCells; ++i) ASSERT_EQ(totals[i], 0u);
  }
}

// The loop tells the sum grid how much a pass added at most, and the grid folds by that: many
// passes of words that add up to 4095 must stay exact.
TEST_P(EveryLoop, RepeatedPassesStayExact) {
  const std::vector<uint16_t> words = {8191, 4095, 2048, 2047, 100, 65535, 8192};
  const std::string data = test::MakeRwFile("", words);
  auto Summe = std::make_unique<SumGrid>();
  const int passes = 40;
  for (int i = 0; i < passes; ++i) {
    AddCellWordsWith(GetParam(), reinterpret_cast<const unsigned char*>(data.data()),
                     SumGrid::kCells, *Summe);
  }
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(test::TotalAt(*Summe, static_cast<int>(i) + 1, 1), uint64_t{CellValue(words[i])} * passes)
        << words[i];
  }
}

// Another grid's words through its offset, against the definition cell by cell: word (x, y) of
// the grid adds CellValue to the sum grid's cell (x + column_offset, y + row_offset) when that
// lies on the sum grid. Every word value occurs; grids on every side of the sum grid, and areas
// that end early, in the middle of a row.
TEST_P(EveryLoop, GridsAddThroughTheirOffset) {
  const WordGrid grids[] = {kRadklimGrid, {1100, 900, -100, -80}, {460, 460, 300, 600},
                            {900, 900, 0, 0}, {20, 30, -10, 895}, {10, 10, 900, 0}};
  for (const WordGrid& grid : grids) {
    std::string data(grid.Bytes(), '\0');
    for (size_t i = 0; i < grid.Cells(); ++i) {
      const auto w = static_cast<uint16_t>(i * 40503u);  // every value, spread over the grid
      data[2 * i] = static_cast<char>(w & 0xFF);
      data[2 * i + 1] = static_cast<char>(w >> 8);
    }
    for (size_t count : {grid.Cells(), grid.Cells() / 2 + 7}) {
      SCOPED_TRACE(std::to_string(grid.rows) + " x " + std::to_string(grid.columns) + " at " +
                   std::to_string(grid.row_offset) + ", " + std::to_string(grid.column_offset) +
                   ", " + std::to_string(count) + " words");
      std::vector<uint64_t> expected(SumGrid::kCells, 0);
      for (size_t i = 0; i < count; ++i) {
        const int y = static_cast<int>(i) / grid.columns + grid.row_offset;
        const int x = static_cast<int>(i) % grid.columns + grid.column_offset;
        if (y < 0 || y >= SumGrid::kRows || x < 0 || x >= SumGrid::kColumns) continue;
        const auto w = static_cast<uint16_t>(static_cast<uint8_t>(data[2 * i]) |
                                             static_cast<uint8_t>(data[2 * i + 1]) << 8);
        expected[static_cast<size_t>(y) * SumGrid::kColumns + static_cast<size_t>(x)] +=
            CellValue(w);
      }
      auto Summe = std::make_unique<SumGrid>();
      AddGridWordsWith(GetParam(), grid, reinterpret_cast<const unsigned char*>(data.data()),
                       count, *Summe);
      ASSERT_TRUE(test::SameTotals(expected, test::AllTotals(*Summe)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CellWordsLoops, EveryLoop,
                         ::testing::Values(SimdLoop::kBaseline, SimdLoop::kAvx2),
                         [](const ::testing::TestParamInfo<SimdLoop>& loop) {
                           return loop.param == SimdLoop::kAvx2 ? "Avx2" : "Baseline";
                         });

TEST(AddCellWords, FlagWords) {
  struct Case {
    uint16_t word;
    uint64_t adds;
  };
  const Case cases[] = {
      {0, 0},     {4095, 4095}, {8191, 4095}, {4096, 0},    {8192, 0}, {16384, 0},
      {32768, 0}, {65535, 0},   {0x29C4, 0},  {0x1234, 0x234}, {0x0303, 0x303},
  };
  std::vector<uint16_t> words;
  for (const Case& c : cases) words.push_back(c.word);
  const std::string data = test::MakeRwFile("", words);
  auto Summe = std::make_unique<SumGrid>();
  // The short form of the loop, for a data area that ends early, and the full one.
  AddCellWords(reinterpret_cast<const unsigned char*>(data.data()), words.size(), *Summe);
  AddCellWords(reinterpret_cast<const unsigned char*>(data.data()), SumGrid::kCells, *Summe);
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(test::TotalAt(*Summe, static_cast<int>(i) + 1, 1), 2 * cases[i].adds) << cases[i].word;
  }
}

// Cell word k belongs to column k % 900 + 1 of row k / 900 + 1.
TEST(AddCellWords, RowsFollowInFileOrder) {
  std::vector<uint16_t> words(SumGrid::kCells);
  const struct {
    int x, y;
    uint16_t word;
  } cells[] = {{1, 1, 1}, {900, 1, 2}, {1, 2, 3}, {17, 450, 4}, {900, 900, 5}};
  for (const auto& c : cells) {
    words[static_cast<size_t>(c.y - 1) * 900 + static_cast<size_t>(c.x - 1)] = c.word;
  }
  const std::string data = test::MakeRwFile("", words);
  auto Summe = std::make_unique<SumGrid>();
  AddCellWords(reinterpret_cast<const unsigned char*>(data.data()), SumGrid::kCells, *Summe);
  uint64_t sum = 0;
  for (uint64_t t : test::AllTotals(*Summe)) sum += t;
  EXPECT_EQ(sum, 15u);
  for (const auto& c : cells) EXPECT_EQ(test::TotalAt(*Summe, c.x, c.y), c.word);
}

}  // namespace
}  // namespace rwpm
