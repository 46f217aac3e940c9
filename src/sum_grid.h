// The sum grid: for every cell of the 900 x 900 RW grid, the total of the values added into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rwpm {

/// Totals are exact whole numbers for any length of period: each RW file adds at most 4095 to a
/// cell, so even 9999 years of hourly files stay far below 2^64. The files are added in passes
/// into 16-bit counters, which take a quarter of the memory traffic of 64-bit totals. Before
/// another pass could overflow them they are folded into 32-bit subtotals, and those into the
/// totals before another fold could overflow them or when Totals() is called: a fold every 16
/// files through 64-bit totals took a tenth of a run's time. Each pass tells how much it added
/// at most (EndPass), so with real files, whose values stay far below 4095, the counters run
/// for many more passes than 16 between folds. The 64-bit
/// totals take memory only from then on (or from the first Add): a run reads its result row by
/// row from the narrower levels, which spares it 6.5 MB of memory to clear and to map.
class SumGrid {
 public:
  static constexpr int kColumns = 900;
  static constexpr int kRows = 900;
  static constexpr size_t kCells = static_cast<size_t>(kColumns) * kRows;
  /// The most that one pass may add to a cell: a 12-bit cell value.
  static constexpr uint32_t kPassMaximum = 4095;

  SumGrid() : folded_(kCells, 0), pending_(kCells, 0) {}

  /// Every total becomes 0.
  void Clear();

  /// The exact totals, row by row in RW file order (row 1 = southern edge), west to east within
  /// a row: the total of column x, row y (both from 1) is at (y - 1) * kColumns + (x - 1).
  /// Folds the pending passes in first, hence not const.
  const std::vector<uint64_t>& Totals() {
    Fold();
    Widen();
    NeedTotals();
    return totals_;
  }

  uint64_t Total(int x, int y) { return Totals()[Index(x, y)]; }

  /// The totals of row y (from 1), west to east, into `row` (kColumns values), without folding.
  void RowTotals(int y, uint64_t* row) const;

  /// Adds `value` to the total of column x, row y (both from 1).
  void Add(int x, int y, uint64_t value);

  /// The counters of one more pass, in the order of Totals(); the caller adds at most
  /// kPassMaximum to each of them, then may call EndPass.
  uint16_t* BeginPass();
  /// Ends the pass that BeginPass began: `most` is at least the largest amount that it added to
  /// any one counter. Without this call the pass counts as having added kPassMaximum.
  void EndPass(uint16_t most);

 private:

  static size_t Index(int x, int y) {
    return static_cast<size_t>(y - 1) * kColumns + static_cast<size_t>(x - 1);
  }
  /// Adds the pending counters into the subtotals and zeroes them.
  void Fold();
  /// Adds the subtotals into the totals and zeroes them.
  void Widen();
  /// Gives the totals their memory, all 0, if they have none.
  void NeedTotals();

  std::vector<uint64_t> totals_;  // empty while every total is in the narrower levels
  std::vector<uint32_t> folded_;
  std::vector<uint16_t> pending_;
  // The most that any counter can hold (the sum of what the passes since the last Fold added at
  // most, a pass still open counting as kPassMaximum) and the same for the subtotals since the
  // last Widen: never above UINT16_MAX and UINT32_MAX.
  uint32_t pending_most_ = 0;
  uint64_t folded_most_ = 0;
  bool pass_open_ = false;
};

}  // namespace rwpm
