// Radar_Unit_1: the bit strings that define what an RW cell word adds. The decoding loop does not
// call them (see cell_words.h); the tests and the RW fuzz target hold it to them for every word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rwpm::Radar_Unit_1 {

/// The 8 characters '0' or '1' of `value`, most significant bit first: 5 gives "00000101".
std::string IntToBin(uint8_t value);

/// The binary digits of `svalue` read from its end: the last character weighs 1, the twelfth from
/// the end 2048. Only a '1' adds its weight; any other character, and every character left of the
/// twelfth from the end, adds nothing. Empty text gives 0.
int32_t BinToInt(std::string_view svalue);

/// What the cell word of the bytes r1 (low) and r2 (high) adds, by the bit strings: the high
/// byte's first four binary digits, read as a DECIMAL number, must be below 2, and then its last
/// four digits and the low byte's eight give the value.
int32_t BitStringCellValue(uint8_t r1, uint8_t r2);

}  // namespace rwpm::Radar_Unit_1
