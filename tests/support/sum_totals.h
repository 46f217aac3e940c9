// The totals of a sum grid as the tests compare them: read the way the result file reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sum_grid.h"

namespace rwpm::test {

/// Every total, in the order of the pass counters (row 1 first, west to east within a row).
std::vector<uint64_t> AllTotals(const SumGrid& Summe);

/// The total of column x, row y (both from 1).
uint64_t TotalAt(const SumGrid& Summe, int x, int y);

/// The sum of every total.
uint64_t GrandTotal(const SumGrid& Summe);

}  // namespace rwpm::test
