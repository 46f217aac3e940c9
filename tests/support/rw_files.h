// RW composite files for tests: the real ones of the sample data (tests/data), and small made-up ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rwpm::test {

/// The bytes of a real RW file of the sample data (tests/data), unpacked; `name` is given without ".gz".
std::string RealRwFile(const std::string& name);

/// An RW file: `header` (which should end with its first byte 3), a data area whose first cells
/// hold `words` and the rest 0, then `trailer`.
std::string MakeRwFile(std::string_view header, const std::vector<uint16_t>& words,
                       std::string_view trailer = "");

/// The value that a cell word adds, worked out with the bit strings of Radar_Unit_1 the way the
/// program was first described: the high byte's first four binary digits read as a DECIMAL
/// number must be below 2, and then its last four digits and the low byte's eight give the value.
int32_t BitStringCellValue(uint8_t r1, uint8_t r2);

}  // namespace rwpm::test
