// The number grammar of the dialogue's answers: what a token is and which value it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rwpm {

/// A token is a run of characters above code 32; blanks, line ends and control characters
/// separate tokens. Only its first kTokenLimit characters count.
constexpr size_t kTokenLimit = 32;
inline bool IsTokenCharacter(int c) { return c > ' '; }

/// The value of a number token: an optional sign, then decimal digits within the signed 32-bit
/// range, or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and hexadecimal digits within
/// 32 bits, taken as a two's-complement pattern. Anything else is no number.
std::optional<int32_t> ParseInteger(std::string_view token);

}  // namespace rwpm
