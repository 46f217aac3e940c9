// The real day of 18 October 2022: the sample data's 24 hourly grids (tests/data), turned into
// the binary RW files of their hours, and the sum of their cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rwpm::test {

struct RealDay {
  std::vector<std::string> files;  // the RW file of each hour, 0 to 23, all stamped at minute 50
  std::vector<int64_t> sum;        // the day's total of each cell, rows from the north
};

/// Made from the sample data once per test process.
const RealDay& TheRealDay();

/// The name of the day's file of `hour` (0 to 23) at `minute`.
std::string RealDayName(int hour, int minute = 50);

/// The result file that a run over the day alone writes, from its sum.
std::string RealDayResult();

/// The result file of the cells' means `values`, rows from the north.
template <typename T>
std::string ResultFile(const std::vector<T>& values) {
  std::string text =
      "NCOLS 900\r\nNROWS 900\r\nXLLCORNER -523,4622\r\nYLLCORNER -4658,645\r\nCELLSIZE 1\r\n"
      "NODATA_VALUE -1\r\n";
  for (const T v : values) text += std::to_string(v) + " ";
  return text;
}

}  // namespace rwpm::test
