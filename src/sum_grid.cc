#include "sum_grid.h"

#include <algorithm>

namespace rwpm {

void SumGrid::Clear() {
  std::fill(totals_.begin(), totals_.end(), 0);
  std::fill(pending_.begin(), pending_.end(), 0);
  pending_passes_ = 0;
}

uint16_t* SumGrid::BeginPass() {
  if (pending_passes_ == kPassesPerFold) Fold();
  ++pending_passes_;
  return pending_.data();
}

void SumGrid::Fold() {
  if (pending_passes_ == 0) return;
  for (size_t i = 0; i < kCells; ++i) totals_[i] += pending_[i];
  std::fill(pending_.begin(), pending_.end(), 0);
  pending_passes_ = 0;
}

}  // namespace rwpm
