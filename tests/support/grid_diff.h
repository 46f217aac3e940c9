// Comparisons of whole grids that say where two differ: how many cells, and the first of them by
// column and row (x and y from 1, row 1 the southern, as the program counts) with both values. A
// plain == on 810,000 cells says only that they differ, EXPECT_EQ prints megabytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rwpm::test {

/// Totals in the order of AllTotals (row 1 first, west to east within a row).
::testing::AssertionResult SameTotals(const std::vector<uint64_t>& expected,
                                      const std::vector<uint64_t>& actual);

/// Two result files' texts: their header lines, then their cells (the northern row first, each
/// value followed by a space), and whatever follows the last space.
::testing::AssertionResult SameResult(const std::string& expected, const std::string& actual);

}  // namespace rwpm::test
