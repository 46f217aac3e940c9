// The grid comparisons of the tests name the cell where two grids part by the program's column
// and row: the totals count rows from the south, a result's text from the north.
#include "support/grid_diff.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sum_grid.h"
#include "support/real_day.h"

namespace rwpm {
namespace {

std::string Message(const ::testing::AssertionResult& result) { return result.message(); }

TEST(GridDiff, NamesTheFirstDifferingCell) {
  std::vector<uint64_t> expected(SumGrid::kCells, 0), actual = expected;
  EXPECT_TRUE(test::SameTotals(expected, actual));
  actual[900 + 16] = 7;  // column 17, row 2
  actual[SumGrid::kCells - 1] = 1;
  EXPECT_EQ(Message(test::SameTotals(expected, actual)),
            "2 of 810000 cells differ, the first at column 17, row 2: expected 0, got 7");
  actual.pop_back();
  EXPECT_EQ(Message(test::SameTotals(expected, actual)),
            "1 of 809999 cells differ, the first at column 17, row 2: expected 0, got 7; "
            "expected 810000 cells, got 809999");

  const std::string zeros = test::ResultFile(std::vector<int>(SumGrid::kCells, 0));
  EXPECT_TRUE(test::SameResult(zeros, zeros));
  std::vector<int> means(SumGrid::kCells, 0);
  means[900 + 16] = 12;  // the text's second row: row 899
  EXPECT_EQ(Message(test::SameResult(zeros, test::ResultFile(means))),
            "1 of 810000 cells differ, the first at column 17, row 899: expected 0, got 12");
  std::string other = zeros;
  other.replace(other.find("CELLSIZE 1"), 10, "CELLSIZE 2");
  EXPECT_EQ(Message(test::SameResult(zeros, other + "\n")),
            "header line 5: expected \"CELLSIZE 1\", got \"CELLSIZE 2\"; "
            "after the last cell: expected \"\", got \"\n\"");
}

}  // namespace
}  // namespace rwpm
