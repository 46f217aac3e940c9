// The sum grid: for every cell of the 900 x 900 RW grid, the total of the values added into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/product_grid.h"

namespace rwpm {

/// Totals are exact whole numbers for any length of period: each hour adds at most 65534 to a
/// cell (4095 from a binary file), so even 9999 years of hours stay far below 2^64. The hours are
/// added in passes into 16-bit counters, which take a quarter of the memory traffic of 64-bit
/// totals. Before another pass could overflow them they are folded into 32-bit subtotals, and
/// those into 64-bit totals before another fold could overflow them: a fold every 16 files
/// through 64-bit totals would take a tenth of a run's time. Each pass says how much it may add and
/// then how much it added at most (BeginPass, EndPass), so with real files, whose values stay far
/// below their maximum, the counters run for many passes between folds; and before a fold the
/// counters are measured, as a cell's total stays far below the sum of every pass's largest value:
/// real sums of a month, even of a year, never fold. The 64-bit totals take
/// memory only once a fold needs them: a run reads its result row by row from the narrower levels
/// (RowTotals), which spares it 6.5 MB of memory to clear and to map; the 32-bit subtotals take
/// memory at the first fold, so that a grid of a single hour is its 1.6 MB of counters.
/// What a grid asks before its first fold takes the subtotals' memory (3.2 MB): a walk that holds
/// many grids at once keeps their memory within its bound with it. Take may wait for the room, and
/// may raise, which leaves the grid as it was.
class FoldRoom {
 public:
  virtual void Take() = 0;

 protected:
  ~FoldRoom() = default;
};

class SumGrid {
 public:
  static constexpr int kColumns = product_grid::kColumns;
  static constexpr int kRows = product_grid::kRows;
  static constexpr size_t kCells = static_cast<size_t>(kColumns) * kRows;
  /// The most that a pass of binary cell words adds to a cell: a 12-bit cell value.
  static constexpr uint16_t kPassMaximum = 4095;

  SumGrid() : pending_(kCells, 0) {}

  /// Every total becomes 0.
  void Clear();

  /// The totals of row y (from 1; row 1 is the southern edge), west to east, into `row`
  /// (kColumns values).
  void RowTotals(int y, uint64_t* row) const;

  /// Adds `value` to the total of column x, row y (both from 1): totals beyond what passes reach
  /// in a test, for the readers of the result.
  void Add(int x, int y, uint64_t value);

  /// Adds every total of `other` into this grid's.
  void AddGrid(const SumGrid& other);

  /// The counters of one more pass, row by row from row 1, west to east within a row: column x,
  /// row y (both from 1) is at (y - 1) * kColumns + (x - 1). The caller adds at most `most` to
  /// each of them, then may call EndPass.
  uint16_t* BeginPass(uint16_t most = kPassMaximum);
  /// Lets the open pass add up to `most` to each counter not added yet, when that is more than it
  /// was told: for passes that learn their largest value as they go. The counters may fold first,
  /// with what the pass has added so far.
  void RaisePass(uint16_t most);
  /// Ends the pass that BeginPass began: `most` is at least the largest amount that it added to
  /// any one counter. Without this call the pass counts as having added what BeginPass was told.
  void EndPass(uint16_t most);

  /// The room that the first fold asks for from now on (FoldRoom), or none (nullptr).
  void SetFoldRoom(FoldRoom* room) { room_ = room; }
  /// Whether the subtotals hold memory, taken at the first fold (Clear keeps it).
  bool Folded() const { return !folded_.empty(); }

 private:
  /// Lowers the counters' bound to the largest of them while that is at most half their range.
  void Tighten();
  /// Adds the pending counters into the subtotals and zeroes them.
  void Fold();
  /// Adds the subtotals into the totals and zeroes them.
  void Widen();
  /// The subtotals' memory, once the room for it is taken.
  void MakeSubtotals();

  std::vector<uint64_t> totals_;  // empty while every total is in the narrower levels
  std::vector<uint32_t> folded_;  // empty until the first fold
  std::vector<uint16_t> pending_;
  // The most that any counter can hold (the sum of what the passes since the last Fold added at
  // most, a pass still open counting with what it may add) and the same for the subtotals since
  // the last Widen: never above UINT16_MAX and UINT32_MAX.
  uint32_t pending_most_ = 0;
  uint64_t folded_most_ = 0;
  uint16_t open_most_ = 0;  // what the open pass may add; 0 when none is open
  FoldRoom* room_ = nullptr;
};

}  // namespace rwpm
