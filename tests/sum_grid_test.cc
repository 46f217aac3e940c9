#include "sum_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace rwpm {
namespace {

// Many passes of the largest value: the narrow counters must be folded into the totals before
// they overflow, and every total read must include the passes not folded yet.
TEST(SumGrid, PassesOfTheLargestValueStayExact) {
  auto Summe = std::make_unique<SumGrid>();
  const int passes[] = {1, 15, 16, 17, 33, 100};
  int done = 0;
  for (int target : passes) {
    for (; done < target; ++done) {
      uint16_t* counters = Summe->BeginPass();
      for (size_t i = 0; i < SumGrid::kCells; ++i) {
        counters[i] = static_cast<uint16_t>(counters[i] + SumGrid::kPassMaximum);
      }
    }
    const uint64_t expected = uint64_t{SumGrid::kPassMaximum} * static_cast<uint64_t>(target);
    // Read row by row first, as the result file is, from counters not folded yet.
    std::vector<uint64_t> row(SumGrid::kColumns);
    for (int y : {1, 450, 900}) {
      Summe->RowTotals(y, row.data());
      for (uint64_t t : row) ASSERT_EQ(t, expected) << target << " passes, row " << y;
    }
    EXPECT_EQ(Summe->Total(1, 1), expected) << target << " passes";
    EXPECT_EQ(Summe->Totals()[SumGrid::kCells - 1], expected) << target << " passes";
  }
  Summe->Add(900, 900, 7);
  EXPECT_EQ(Summe->Total(900, 900), 100u * SumGrid::kPassMaximum + 7);
  Summe->BeginPass()[899] = 1;  // the totals, the subtotals and the counters all hold a part
  std::vector<uint64_t> row(SumGrid::kColumns);
  Summe->RowTotals(900, row.data());
  EXPECT_EQ(row[899], 100u * SumGrid::kPassMaximum + 7);
  EXPECT_EQ(row[898], 100u * SumGrid::kPassMaximum);
  Summe->RowTotals(1, row.data());
  EXPECT_EQ(row[899], 100u * SumGrid::kPassMaximum + 1);
  Summe->Clear();
  Summe->RowTotals(1, row.data());
  for (uint64_t t : row) ASSERT_EQ(t, 0u);
  for (uint64_t t : Summe->Totals()) ASSERT_EQ(t, 0u);
  // An empty grid, whose totals never had memory, and one that only Add reached.
  auto Fresh = std::make_unique<SumGrid>();
  Fresh->RowTotals(900, row.data());
  for (uint64_t t : row) ASSERT_EQ(t, 0u);
  Fresh->Add(3, 900, 5);
  Fresh->RowTotals(900, row.data());
  EXPECT_EQ(row[2], 5u);
  EXPECT_EQ(Fresh->Total(3, 900), 5u);
}

// Passes that tell how much they added may run past 16 between folds, but never past what a
// counter holds; a read in the middle of a pass folds what it has added so far.
TEST(SumGrid, PassesThatTellTheirMaximumStayExact) {
  auto Summe = std::make_unique<SumGrid>();
  uint64_t expected = 0;
  auto pass = [&](uint16_t value) {
    uint16_t* counters = Summe->BeginPass();
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      counters[i] = static_cast<uint16_t>(counters[i] + value);
    }
    Summe->EndPass(value);
    expected += value;
  };
  for (int i = 0; i < 20; ++i) pass(4095);
  for (int i = 0; i < 600; ++i) pass(255);  // 257 fit a counter
  for (int i = 0; i < 3; ++i) pass(0);
  EXPECT_EQ(Summe->Total(1, 1), expected);

  uint16_t* counters = Summe->BeginPass();
  counters[0] = static_cast<uint16_t>(counters[0] + 2000);
  EXPECT_EQ(Summe->Total(1, 1), expected + 2000);
  counters[0] = static_cast<uint16_t>(counters[0] + 2095);
  Summe->EndPass(4095);
  for (int i = 0; i < 17; ++i) pass(4095);
  EXPECT_EQ(Summe->Total(1, 1), expected + 4095);
  EXPECT_EQ(Summe->Total(900, 900), expected);
}

}  // namespace
}  // namespace rwpm
