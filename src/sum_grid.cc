#include "sum_grid.h"

#include <algorithm>

namespace rwpm {

void SumGrid::Clear() {
  std::vector<uint64_t>().swap(totals_);
  std::fill(folded_.begin(), folded_.end(), 0);
  std::fill(pending_.begin(), pending_.end(), 0);
  pending_most_ = 0;
  folded_most_ = 0;
  pass_open_ = false;
}

uint16_t* SumGrid::BeginPass() {
  if (pending_most_ > UINT16_MAX - kPassMaximum) Fold();
  pending_most_ += kPassMaximum;
  pass_open_ = true;
  return pending_.data();
}

void SumGrid::EndPass(uint16_t most) {
  if (!pass_open_) return;
  pass_open_ = false;
  if (most < kPassMaximum) pending_most_ -= kPassMaximum - most;
}

// One loop that reads, adds and zeroes, rather than an addition and a fill: one sweep of memory.
void SumGrid::Fold() {
  if (pending_most_ == 0) return;
  if (folded_most_ > UINT32_MAX - pending_most_) Widen();
  uint32_t* __restrict folded = folded_.data();
  uint16_t* __restrict pending = pending_.data();
  for (size_t i = 0; i < kCells; ++i) {
    folded[i] += pending[i];
    pending[i] = 0;
  }
  folded_most_ += pending_most_;
  // A pass still open (Totals read in the middle of one) may go on adding up to its maximum.
  pending_most_ = pass_open_ ? kPassMaximum : 0;
}

void SumGrid::NeedTotals() {
  if (totals_.empty()) totals_.assign(kCells, 0);
}

void SumGrid::Add(int x, int y, uint64_t value) {
  NeedTotals();
  totals_[Index(x, y)] += value;
}

// Restrict pointers and a fixed length, so that the cheap vectoriser takes both loops.
void SumGrid::RowTotals(int y, uint64_t* __restrict row) const {
  const size_t first = Index(1, y);
  const uint32_t* __restrict folded = folded_.data() + first;
  const uint16_t* __restrict pending = pending_.data() + first;
  if (totals_.empty()) {
    for (size_t x = 0; x < kColumns; ++x) row[x] = uint64_t{folded[x]} + pending[x];
  } else {
    const uint64_t* __restrict totals = totals_.data() + first;
    for (size_t x = 0; x < kColumns; ++x) row[x] = totals[x] + folded[x] + pending[x];
  }
}

void SumGrid::Widen() {
  if (folded_most_ == 0) return;
  NeedTotals();
  uint64_t* __restrict totals = totals_.data();
  uint32_t* __restrict folded = folded_.data();
  for (size_t i = 0; i < kCells; ++i) {
    totals[i] += folded[i];
    folded[i] = 0;
  }
  folded_most_ = 0;
}

}  // namespace rwpm
