#include "core/sum_grid.h"

#include <algorithm>

namespace rwpm {

namespace {

size_t RowStart(int y) { return static_cast<size_t>(y - 1) * SumGrid::kColumns; }

}  // namespace

void SumGrid::Clear() {
  std::vector<uint64_t>().swap(totals_);
  std::fill(folded_.begin(), folded_.end(), 0);  // kept: a run that folded once folds again
  std::fill(pending_.begin(), pending_.end(), 0);
  pending_most_ = 0;
  folded_most_ = 0;
  open_most_ = 0;
}

uint16_t* SumGrid::BeginPass(uint16_t most) {
  open_most_ = 0;  // a pass begun and never ended counts in full: it is in pending_most_ already
  if (pending_most_ > uint32_t{UINT16_MAX} - most) Tighten();
  if (pending_most_ > uint32_t{UINT16_MAX} - most) Fold();
  pending_most_ += most;
  open_most_ = most;
  return pending_.data();
}

void SumGrid::RaisePass(uint16_t most) {
  if (most <= open_most_) return;
  const uint32_t more = most - open_most_;
  if (pending_most_ > uint32_t{UINT16_MAX} - more) {
    // Part of the pass is in the counters, whose bound counts it with all it was told; the rest
    // of the pass adds to counters that the fold left at 0.
    Fold();
    pending_most_ = most;
  } else {
    pending_most_ += more;
  }
  open_most_ = most;
}

void SumGrid::EndPass(uint16_t most) {
  if (most < open_most_) pending_most_ -= open_most_ - most;
  open_most_ = 0;
}

void SumGrid::Add(int x, int y, uint64_t value) {
  if (totals_.empty()) totals_.assign(kCells, 0);
  totals_[RowStart(y) + static_cast<size_t>(x - 1)] += value;
}

// A read of the counters costs a twentieth of a fold (no writes, no subtotals to touch) and
// spares the subtotals' 3.2 MB. Above half the range the grid folds, rather than measuring again
// at every pass.
void SumGrid::Tighten() {
  const uint16_t* __restrict pending = pending_.data();
  uint16_t largest = 0;
  for (size_t i = 0; i < kCells; ++i) largest = largest > pending[i] ? largest : pending[i];
  if (largest <= UINT16_MAX / 2) pending_most_ = largest;
}

// One loop that reads, adds and zeroes, rather than an addition and a fill: one sweep of memory.
void SumGrid::Fold() {
  if (pending_most_ == 0) return;
  if (folded_most_ > UINT32_MAX - pending_most_) Widen();
  if (folded_.empty()) MakeSubtotals();
  uint32_t* __restrict folded = folded_.data();
  uint16_t* __restrict pending = pending_.data();
  for (size_t i = 0; i < kCells; ++i) {
    folded[i] += pending[i];
    pending[i] = 0;
  }
  folded_most_ += pending_most_;
  pending_most_ = 0;
}

void SumGrid::MakeSubtotals() {
  if (room_ != nullptr) room_->Take();
  folded_.assign(kCells, 0);
}

void SumGrid::Widen() {
  if (folded_most_ == 0) return;
  if (totals_.empty()) totals_.assign(kCells, 0);
  uint64_t* __restrict totals = totals_.data();
  uint32_t* __restrict folded = folded_.data();
  for (size_t i = 0; i < kCells; ++i) {
    totals[i] += folded[i];
    folded[i] = 0;
  }
  folded_most_ = 0;
}

// Level by level, each as a pass of that level, so that the folds stay where they would be had
// the other grid's hours been added here.
void SumGrid::AddGrid(const SumGrid& other) {
  if (other.pending_most_ > 0) {
    uint16_t* __restrict counters = BeginPass(static_cast<uint16_t>(other.pending_most_));
    const uint16_t* __restrict more = other.pending_.data();
    for (size_t i = 0; i < kCells; ++i) counters[i] = static_cast<uint16_t>(counters[i] + more[i]);
    EndPass(static_cast<uint16_t>(other.pending_most_));
  }
  if (other.folded_most_ > 0) {
    if (folded_most_ > UINT32_MAX - other.folded_most_) Widen();
    if (folded_.empty()) MakeSubtotals();
    uint32_t* __restrict folded = folded_.data();
    const uint32_t* __restrict more = other.folded_.data();
    for (size_t i = 0; i < kCells; ++i) folded[i] += more[i];
    folded_most_ += other.folded_most_;
  }
  if (!other.totals_.empty()) {
    if (totals_.empty()) totals_.assign(kCells, 0);
    for (size_t i = 0; i < kCells; ++i) totals_[i] += other.totals_[i];
  }
}

// Restrict pointers and a fixed length, so that the cheap vectoriser takes the loops.
void SumGrid::RowTotals(int y, uint64_t* __restrict row) const {
  const size_t first = RowStart(y);
  const uint16_t* __restrict pending = pending_.data() + first;
  for (size_t x = 0; x < kColumns; ++x) row[x] = pending[x];
  if (!folded_.empty()) {
    const uint32_t* __restrict folded = folded_.data() + first;
    for (size_t x = 0; x < kColumns; ++x) row[x] += folded[x];
  }
  if (!totals_.empty()) {
    const uint64_t* __restrict totals = totals_.data() + first;
    for (size_t x = 0; x < kColumns; ++x) row[x] += totals[x];
  }
}

}  // namespace rwpm
