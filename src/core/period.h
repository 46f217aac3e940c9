// The period a run averages, as the dialogue fixes it and the walk and the result file take it.
#pragma once

#include <cstdint>

namespace rwpm {

/// The calendar stretches that a run writes a result for: the whole period, or each day, month
/// or year of it (the first and last cut at the period's start and end).
enum class StretchUnit { kWhole, kDay, kMonth, kYear };

struct Period {
  double datumZeitstart = 0;  // first day of the period
  double datumZeitende = 0;   // the period stops before this day
  int32_t AnzahlTage = 0;     // may be zero or negative
};

}  // namespace rwpm
