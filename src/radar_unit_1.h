// Radar_Unit_1: the bit strings through which the program has always described an RW cell word.
// The decoding loop does not call them (see cell_words.h); a test holds the loop to them for every
// word value.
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

}  // namespace rwpm::Radar_Unit_1
