// The sum grid: for every cell of the 900 x 900 RW grid, the total of the values added into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rwpm {

class SumGrid {
 public:
  static constexpr int kColumns = 900;
  static constexpr int kRows = 900;
  static constexpr size_t kCells = static_cast<size_t>(kColumns) * kRows;

  SumGrid() : totals_(kCells, 0) {}

  /// Every total becomes 0.
  void Clear();

  /// The exact totals, row by row in RW file order (row 1 = southern edge), west to east within
  /// a row: the total of column x, row y (both from 1) is at (y - 1) * kColumns + (x - 1).
  const std::vector<uint64_t>& Totals() const { return totals_; }

  uint64_t Total(int x, int y) const {
    return totals_[static_cast<size_t>(y - 1) * kColumns + static_cast<size_t>(x - 1)];
  }

  /// Adds `value` to the total of column x, row y (both from 1).
  void Add(int x, int y, uint64_t value) {
    totals_[static_cast<size_t>(y - 1) * kColumns + static_cast<size_t>(x - 1)] += value;
  }

 private:
  std::vector<uint64_t> totals_;
};

}  // namespace rwpm
