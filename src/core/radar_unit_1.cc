/*
 * Computes a cell word's value through text: IntToBin writes each byte as binary digits,
 * BitStringCellValue tests the upper four and BinToInt weighs the other twelve.
 */
#include "core/radar_unit_1.h"

#include <charconv>

namespace rwpm::Radar_Unit_1 {

std::string IntToBin(uint8_t value) {
  std::string result = "00000000";
  for (int position = 7; position >= 0; --position) {
    result[static_cast<size_t>(position)] = (value & 1) != 0 ? '1' : '0';
    value = static_cast<uint8_t>(value >> 1);
  }
  return result;
}

int32_t BinToInt(std::string_view svalue) {
  constexpr size_t kWeightedDigits = 12;
  const size_t lstring = svalue.size();
  int32_t summe = 0;
  for (size_t i = 1; i <= lstring && i <= kWeightedDigits; ++i) {
    if (svalue[lstring - i] == '1') summe += int32_t{1} << (i - 1);
  }
  return summe;
}

int32_t BitStringCellValue(uint8_t r1, uint8_t r2) {
  const std::string high = IntToBin(r2);
  int32_t Bit_13_16 = 0;
  std::from_chars(high.data(), high.data() + 4, Bit_13_16);  // "0001" is one, "0010" is ten
  // Any of the top three bits makes the number at least 10. Bit 13 alone gives 1 and passes, but
  // is then dropped: bytes 05, 11 (hexadecimal) give 261.
  if (Bit_13_16 >= 2) return 0;
  const int32_t Wert = BinToInt(high.substr(4, 4) + IntToBin(r1));
  return Wert;
}

}  // namespace rwpm::Radar_Unit_1
