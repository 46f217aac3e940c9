#include "sum_grid.h"

#include <gtest/gtest.h>

#include <memory>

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
    EXPECT_EQ(Summe->Total(1, 1), expected) << target << " passes";
    EXPECT_EQ(Summe->Totals()[SumGrid::kCells - 1], expected) << target << " passes";
  }
  Summe->Add(900, 900, 7);
  EXPECT_EQ(Summe->Total(900, 900), 100u * SumGrid::kPassMaximum + 7);
  Summe->BeginPass()[0] = 1;
  Summe->Clear();
  for (uint64_t t : Summe->Totals()) ASSERT_EQ(t, 0u);
}

}  // namespace
}  // namespace rwpm
