/*
 * Copies totals out of a SumGrid through RowTotals, which fills one row per call.
 */
#include "support/sum_totals.h"

#include <numeric>

namespace rwpm::test {

std::vector<uint64_t> AllTotals(const SumGrid& Summe) {
  std::vector<uint64_t> totals(SumGrid::kCells);
  for (int y = 1; y <= SumGrid::kRows; ++y) {
    // RowTotals counts rows from 1 but the vector from 0, so row 2 starts at index kColumns.
    Summe.RowTotals(y, totals.data() + static_cast<size_t>(y - 1) * SumGrid::kColumns);
  }
  return totals;
}

uint64_t TotalAt(const SumGrid& Summe, int x, int y) {
  uint64_t row[SumGrid::kColumns];
  Summe.RowTotals(y, row);
  return row[x - 1];
}

uint64_t GrandTotal(const SumGrid& Summe) {
  const std::vector<uint64_t> totals = AllTotals(Summe);
  return std::accumulate(totals.begin(), totals.end(), uint64_t{0});
}

}  // namespace rwpm::test
