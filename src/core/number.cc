/*
 * Reads a signed 32-bit number from a token: ParseInteger strips the sign and any hexadecimal
 * prefix, then hands the remaining digits to ParseHex or ParseDecimal, which reject empty text,
 * foreign characters and values out of range.
 */
#include "core/number.h"

namespace rwpm {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<uint32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
    // Checked after each digit, so the 64-bit value can't overflow however long the text is;
    // leading zeros do no harm.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint64_t> ParseDecimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // The limit is one above the largest int32_t, as -2147483648 needs that magnitude;
    // ParseInteger turns it down without a minus.
    if (value > 0x80000000u) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  size_t prefix = 0;
  if (!token.empty() && (token[0] == '$' || token[0] == 'x' || token[0] == 'X')) {
    prefix = 1;
  } else if (token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    prefix = 2;
  }
  if (prefix > 0) {
    const auto bits = ParseHex(token.substr(prefix));
    if (!bits) return std::nullopt;
    // Negation wraps modulo 2^32: "-$1" becomes FFFFFFFF, thus -1, and "-$FFFFFFFF" gives 1.
    const uint32_t pattern = negative ? 0u - *bits : *bits;
    return static_cast<int32_t>(pattern);
  }
  const auto magnitude = ParseDecimal(token);
  if (!magnitude) return std::nullopt;
  // Negated in 64 bits, since 2147483648 doesn't fit int32_t before its sign changes.
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(*magnitude));
  if (*magnitude > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<int32_t>(*magnitude);
}

}  // namespace rwpm
