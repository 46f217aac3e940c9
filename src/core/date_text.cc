/*
 * Formats the parts of a date as decimal text, independent of locale.
 */
#include "core/date_text.h"

#include <charconv>

namespace rwpm {

std::string YearText(int year) {
  // Twelve characters hold any 32-bit int with its sign, so the conversion can't fail.
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, year);
  return std::string(digits, result.ptr);
}

std::string TwoDigits(int value) {
  const char digits[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  return std::string(digits, 2);
}

}  // namespace rwpm
