// An ASCII hour read by one of its readings, a loop of the fast one or the plain one, with its
// failure caught: what the tests and the fuzz target hold the readings to each other by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ascii_hour.h"
#include "core/ascii_hour_plain.h"
#include "core/byte_source.h"
#include "core/failure.h"
#include "core/simd_loops.h"
#include "core/sum_grid.h"

namespace rwpm::test {

/// The failure of a reading: its code (0 for none) and reason.
struct AsciiFailure {
  int32_t code = 0;
  std::string reason;
};

/// Reads the hour that `in` gives into Summe with the fast reading's `loop`, or the plain reading
/// for none.
inline AsciiFailure ReadAsciiHour(const std::optional<SimdLoop>& loop, ByteSource& in,
                                  SumGrid& Summe) {
  AsciiHourBuffer buffer;
  try {
    if (loop) {
      AddAsciiHourWith(*loop, in, Summe, buffer);
    } else {
      AddAsciiHourPlain(in, Summe, buffer);
    }
  } catch (const EInOutError& e) {
    return {e.ErrorCode, e.Grund};
  }
  return {};
}

}  // namespace rwpm::test
