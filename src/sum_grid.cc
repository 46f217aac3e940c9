#include "sum_grid.h"

#include <algorithm>

namespace rwpm {

void SumGrid::Clear() { std::fill(totals_.begin(), totals_.end(), 0); }

}  // namespace rwpm
