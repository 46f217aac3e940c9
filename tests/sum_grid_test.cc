#include "core/sum_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/sum_totals.h"

namespace rwpm {
namespace {

using test::AllTotals;
using test::TotalAt;

// Adds `value` to every counter in one pass that says it may add `may` and then that it added
// `value`.
void Pass(SumGrid& Summe, uint16_t value, uint16_t may = SumGrid::kPassMaximum) {
  uint16_t* counters = Summe.BeginPass(may);
  for (size_t i = 0; i < SumGrid::kCells; ++i) {
    counters[i] = static_cast<uint16_t>(counters[i] + value);
  }
  Summe.EndPass(value);
}

// Passes of the largest binary value that never say what they added: the counters must be
// folded before they overflow, and a read must include the passes not folded yet.
TEST(SumGrid, PassesOfTheLargestValueStayExact) {
  auto Summe = std::make_unique<SumGrid>();
  int done = 0;
  for (int target : {1, 15, 16, 17, 33, 100}) {
    for (; done < target; ++done) {
      uint16_t* counters = Summe->BeginPass();
      for (size_t i = 0; i < SumGrid::kCells; ++i) {
        counters[i] = static_cast<uint16_t>(counters[i] + SumGrid::kPassMaximum);
      }
    }
    const uint64_t expected = uint64_t{SumGrid::kPassMaximum} * static_cast<uint64_t>(target);
    for (uint64_t t : AllTotals(*Summe)) ASSERT_EQ(t, expected) << target << " passes";
  }
  Summe->Add(900, 900, 7);
  Summe->BeginPass()[899] += 1;  // the totals, the subtotals and the counters all hold a part
  EXPECT_EQ(TotalAt(*Summe, 900, 900), 100u * SumGrid::kPassMaximum + 7);
  EXPECT_EQ(TotalAt(*Summe, 899, 900), 100u * SumGrid::kPassMaximum);
  EXPECT_EQ(TotalAt(*Summe, 900, 1), 100u * SumGrid::kPassMaximum + 1);
  Summe->Clear();
  for (uint64_t t : AllTotals(*Summe)) ASSERT_EQ(t, 0u);
  // A fresh grid, whose totals never had memory, and one that only Add reached.
  auto Fresh = std::make_unique<SumGrid>();
  for (uint64_t t : AllTotals(*Fresh)) ASSERT_EQ(t, 0u);
  Fresh->Add(3, 900, 5);
  EXPECT_EQ(TotalAt(*Fresh, 3, 900), 5u);
  EXPECT_EQ(TotalAt(*Fresh, 4, 900), 0u);
}

// Passes that tell how much they added may run many more passes between folds, never past what
// a counter holds; an HDF5 hour may add up to 65534 to a cell in one pass.
TEST(SumGrid, PassesThatTellTheirMaximumStayExact) {
  auto Summe = std::make_unique<SumGrid>();
  uint64_t expected = 0;
  const struct {
    int passes;
    uint16_t value, may;
  } runs[] = {
      {20, 4095, 4095}, {600, 255, 4095},  // 257 passes of 255 fit a counter
      {3, 0, 4095},     {2, 65534, 65534}, {1, 65535, 65535},
      {5, 1, 65535},    {4, 30000, 65534}, {3, 158, 4095},
  };
  for (const auto& r : runs) {
    for (int i = 0; i < r.passes; ++i) Pass(*Summe, r.value, r.may);
    expected += uint64_t{r.value} * static_cast<uint64_t>(r.passes);
    ASSERT_EQ(TotalAt(*Summe, 1, 1), expected) << r.passes << " x " << r.value;
  }
  // A pass that is never ended counts with what it may add.
  uint16_t* counters = Summe->BeginPass(65534);
  counters[0] = static_cast<uint16_t>(counters[0] + 65534);
  Pass(*Summe, 2, 2);
  EXPECT_EQ(TotalAt(*Summe, 1, 1), expected + 65534 + 2);
  EXPECT_EQ(TotalAt(*Summe, 900, 900), expected + 2);
}

// A pass that learns its largest value as it goes: it begins with a guess, adds the first half
// of the cells, raises its bound and adds the rest. Wherever the counters stood, what it added
// before and after a fold in its middle stays exact.
TEST(SumGrid, RaisedPassesStayExact) {
  const struct {
    uint16_t before, guess, first, raised, second;
  } cases[] = {
      {0, 0, 0, 158, 158},              // begun with nothing, raised at once
      {60000, 158, 158, 5000, 5000},    // raised past what the counters hold: folds in the pass
      {65000, 100, 100, 535, 535},      // raised to exactly what they hold
      {30000, 65535, 40000, 65535, 65535},  // raised to no more than it was told
      {1000, 10, 10, 65534, 65534},     // a whole HDF5 hour's range late in the pass
  };
  for (const auto& c : cases) {
    auto Summe = std::make_unique<SumGrid>();
    Pass(*Summe, c.before, c.before);
    uint16_t* counters = Summe->BeginPass(c.guess);
    const size_t half = SumGrid::kCells / 2;
    for (size_t i = 0; i < half; ++i) counters[i] = static_cast<uint16_t>(counters[i] + c.first);
    Summe->RaisePass(c.raised);
    for (size_t i = half; i < SumGrid::kCells; ++i) {
      counters[i] = static_cast<uint16_t>(counters[i] + c.second);
    }
    Summe->EndPass(c.raised);
    Pass(*Summe, 1, 1);  // the bound the raised pass left must hold the next pass too
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.raised));
    EXPECT_EQ(TotalAt(*Summe, 1, 1), uint64_t{c.before} + c.first + 1);
    EXPECT_EQ(TotalAt(*Summe, 900, 900), uint64_t{c.before} + c.second + 1);
  }
}

// The 32-bit subtotals fold into the 64-bit totals before they overflow: 65,538 passes of 65,535
// pass 2^32.
TEST(SumGrid, SubtotalsWidenBeforeTheyOverflow) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // 65,538 folds of every cell take two and a half minutes under the sanitizers, which find
  // nothing in these loops that the plain build's run of the test would miss.
  GTEST_SKIP() << "too slow under the sanitizers";
#endif
  auto Summe = std::make_unique<SumGrid>();
  const uint64_t passes = 65538;
  for (uint64_t i = 0; i < passes; ++i) {
    uint16_t* counters = Summe->BeginPass(65535);
    counters[0] = 65535;
    counters[SumGrid::kCells - 1] = static_cast<uint16_t>(i % 2);
    Summe->EndPass(65535);
  }
  EXPECT_EQ(TotalAt(*Summe, 1, 1), passes * 65535);
  EXPECT_GT(TotalAt(*Summe, 1, 1), uint64_t{UINT32_MAX});
  EXPECT_EQ(TotalAt(*Summe, 900, 900), passes / 2);
  EXPECT_EQ(TotalAt(*Summe, 2, 1), 0u);
}

// Passes that may add the most of a binary file but add far less: the counters are measured
// rather than folded while they stay below half their range, and folded once they pass it.
TEST(SumGrid, CountersMeasuredBeforeTheyFold) {
  auto Summe = std::make_unique<SumGrid>();
  const auto value = [](size_t cell) { return static_cast<uint16_t>(300 + cell % 7 * 100); };
  for (int pass = 1; pass <= 120; ++pass) {
    uint16_t* counters = Summe->BeginPass();  // never ended: counts with 4095
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      counters[i] = static_cast<uint16_t>(counters[i] + value(i));
    }
    if (pass % 40 != 0) continue;
    const std::vector<uint64_t> totals = AllTotals(*Summe);
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      ASSERT_EQ(totals[i], uint64_t{value(i)} * static_cast<uint64_t>(pass)) << "cell " << i;
    }
  }
}

// A grid added into another brings every level it holds, its counters, subtotals and totals, and
// the sum goes on exact through the folds that come after.
TEST(SumGrid, AddGridBringsEveryLevel) {
  const struct {
    int passes;      // of `value` into the grid added
    uint16_t value;
    uint64_t added;  // by Add to column 900, row 900 of the grid added
  } cases[] = {{1, 4095, 0}, {40, 4095, 0}, {3, 65534, 0}, {17, 4095, uint64_t{1} << 40}, {0, 0, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.passes) + " x " + std::to_string(c.value));
    auto Summe = std::make_unique<SumGrid>();
    auto other = std::make_unique<SumGrid>();
    for (int i = 0; i < 30; ++i) Pass(*Summe, 4000);  // folded once already
    for (int i = 0; i < c.passes; ++i) Pass(*other, c.value, c.value);
    if (c.added != 0) other->Add(900, 900, c.added);
    Summe->AddGrid(*other);
    for (int i = 0; i < 20; ++i) Pass(*Summe, 65534, 65534);
    const uint64_t each = 30u * 4000 + uint64_t{c.value} * static_cast<uint64_t>(c.passes) + 20u * 65534;
    EXPECT_EQ(TotalAt(*Summe, 1, 1), each);
    EXPECT_EQ(TotalAt(*Summe, 900, 900), each + c.added);
  }
}

}  // namespace
}  // namespace rwpm
