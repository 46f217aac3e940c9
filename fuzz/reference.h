// Plain readings of the dialogue's input rules, written apart from the program's own code so
// that the fuzz targets can hold the two against each other. Clarity over speed throughout.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace rwpm::fuzz {

/// I/O codes the readings produce; the system code of a failed read is the caller's choice.
constexpr int32_t kInvalidNumber = 106;

/// A number token as the dialogue accepts it: an optional sign, then either decimal digits within
/// the signed 32-bit range, or a prefix "$", "x", "X", "0x" or "0X" and hexadecimal digits within
/// 32 bits, read as a two's-complement pattern and negated by a "-". Nothing for anything else.
inline std::optional<int32_t> ReferenceNumber(std::string token) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.erase(0, 1);
  }
  bool hex = false;
  for (const char* prefix : {"0x", "0X", "$", "x", "X"}) {
    if (token.compare(0, std::strlen(prefix), prefix) == 0) {
      hex = true;
      token.erase(0, std::strlen(prefix));
      break;
    }
  }
  if (token.empty()) return std::nullopt;
  const char* digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (token.find_first_not_of(digits) != std::string::npos) return std::nullopt;

  // Leading zeros carry no value; the rest is compared as text against the largest value.
  token.erase(0, token.find_first_not_of('0'));
  if (hex) {
    if (token.size() > 8) return std::nullopt;
    const uint32_t pattern = token.empty() ? 0 : static_cast<uint32_t>(std::stoul(token, nullptr, 16));
    return static_cast<int32_t>(negative ? 0u - pattern : pattern);
  }
  const std::string largest = negative ? "2147483648" : "2147483647";
  if (token.size() > largest.size() || (token.size() == largest.size() && token > largest)) {
    return std::nullopt;
  }
  const int64_t magnitude = token.empty() ? 0 : std::stoll(token);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

/// The whole day value of a date, counted from 30 December 1899, or nothing for an impossible one.
inline std::optional<double> ReferenceEncodeDate(int year, int month, int day) {
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  auto length = [&](int m) { return kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0); };
  if (day > length(month)) return std::nullopt;
  int day_of_year = day;
  for (int m = 1; m < month; ++m) day_of_year += length(m);
  const int y = year - 1;
  return 365.0 * y + y / 4 - y / 100 + y / 400 + day_of_year - 693594;
}

/// Standard input as the dialogue reads it: a byte 26 (Ctrl+Z) ends it wherever it stands, and,
/// when `read_error` is nonzero, the read that meets the true end of the bytes fails with it.
class ReferenceInput {
 public:
  ReferenceInput(std::string_view bytes, int32_t read_error) : in_(bytes), read_error_(read_error) {
    const size_t ctrl_z = in_.find('\x1a');
    if (ctrl_z != std::string_view::npos) {
      in_ = in_.substr(0, ctrl_z);
      read_error_ = 0;  // the end is met at the Ctrl+Z; nothing is read beyond it
    }
  }

  struct Result {
    int32_t code = 0;  // the I/O code that the statement's check raises, 0 for none
    uint16_t number = 0;
    std::string path;
  };

  /// Skip every byte up to code 32 across lines; a token of at most 32 bytes above code 32; the
  /// rest of its line; then the verdict, a failed read before a bad token.
  Result ReadNumber() {
    Result r;
    statement_error_ = 0;
    while (Peek() != kEnd && Peek() <= ' ') ++pos_;
    std::string token;
    while (token.size() < 32 && Peek() != kEnd && Peek() > ' ') token += in_[pos_++];
    SkipLine(nullptr);
    if (statement_error_ != 0) {
      r.code = statement_error_;
    } else if (!token.empty()) {
      const auto value = ReferenceNumber(token);
      if (value) {
        r.number = static_cast<uint16_t>(static_cast<uint32_t>(*value) % 65536);
      } else {
        r.code = kInvalidNumber;
      }
    }
    return r;
  }

  /// The rest of the line without its line end and without any carriage return.
  Result ReadPath() {
    Result r;
    statement_error_ = 0;
    SkipLine(&r.path);
    r.code = statement_error_;
    return r;
  }

  bool AtEnd() const { return ended_; }

 private:
  static constexpr int kEnd = -1;

  int Peek() {
    if (pos_ < in_.size()) return static_cast<unsigned char>(in_[pos_]);
    if (!ended_) {
      ended_ = true;
      statement_error_ = read_error_;
    }
    return kEnd;
  }
  void SkipLine(std::string* keep) {
    while (Peek() != kEnd) {
      const char c = in_[pos_++];
      if (c == '\n') break;
      if (keep != nullptr && c != '\r') *keep += c;
    }
  }

  std::string_view in_;
  size_t pos_ = 0;
  int32_t read_error_;
  bool ended_ = false;
  int32_t statement_error_ = 0;
};

}  // namespace rwpm::fuzz
