// The period a run averages, as the dialogue fixes it and the walk and the result file take it.
#pragma once

#include <cstdint>

namespace rwpm {

struct Period {
  double datumZeitstart = 0;  // first day of the period
  double datumZeitende = 0;   // the period stops before this day
  int32_t AnzahlTage = 0;     // may be zero or negative
};

}  // namespace rwpm
