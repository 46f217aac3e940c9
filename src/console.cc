/*
 * Reads the dialogue's answers from standard input and writes its prompts and failure lines
 * through one I/O object. Bytes pass from a refilled buffer through Peek and Next to ReadNumber
 * and ReadPath, which use up a line before they report. A failed read is only noted in Peek; the
 * statement under way raises it once its line is done. Number text is turned into a value by
 * ParseInteger.
 */
#include "console.h"

#include "failure.h"

namespace rwpm {

namespace {

constexpr char kCtrlZ = 26;  // ends the input wherever it stands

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
    // Checked at each digit, so a long token cannot wrap the 64-bit value; leading zeros do no
    // harm.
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
    // The limit is one above the largest positive number, so that "-2147483648" gets through;
    // ParseInteger turns down the same digits without the minus.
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
    // Negation wraps in 32 bits: "-$1" gives FFFFFFFF, that is -1, and "-$FFFFFFFF" gives 1.
    const uint32_t pattern = negative ? 0u - *bits : *bits;
    return static_cast<int32_t>(pattern);
  }
  const auto magnitude = ParseDecimal(token);
  if (!magnitude) return std::nullopt;
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(*magnitude));
  if (*magnitude > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<int32_t>(*magnitude);
}

void Console::Prompt(std::string_view text) {
  std::string out;
  Append(out, text);
  IoCheck(io_.Write(out));
}

int32_t Console::WriteFailureLine(const char* class_name, std::string_view message) {
  std::string out;
  Append(out, class_name);
  Append(out, ": ");
  Append(out, message);
  out += "\r\n";
  return io_.Write(out);
}

int Console::Peek() {
  if (begin_ == end_ && !at_end_) {
    size_t got = 0;
    const int32_t code = io_.Read(buffer_, sizeof buffer_, got);
    if (code != 0) read_error_ = code;
    begin_ = 0;
    end_ = got;
    if (got == 0) at_end_ = true;
  }
  if (at_end_) return kEnd;
  // The byte is not consumed and at_end_ stays set, so later reads also meet the end here.
  if (buffer_[begin_] == kCtrlZ) {
    at_end_ = true;
    return kEnd;
  }
  // Without the cast, bytes from 128 up could turn negative and be skipped as blanks by
  // ReadNumber.
  return static_cast<unsigned char>(buffer_[begin_]);
}

int Console::Next() {
  const int c = Peek();
  if (c != kEnd) ++begin_;
  return c;
}

void Console::DiscardLine() {
  for (int c = Next(); c != kEnd && c != '\n'; c = Next()) {
  }
}

uint16_t Console::ReadNumber() {
  while (Peek() != kEnd && Peek() <= ' ') Next();
  std::string token;
  while (token.size() < kTokenLimit && Peek() != kEnd && Peek() > ' ') {
    token += static_cast<char>(Next());
  }
  // Comes before the verdict: a bad number's line is gone by the next call, and a read that fails
  // here still counts.
  DiscardLine();

  int32_t value = 0;
  int32_t code = read_error_;
  if (code == 0 && !token.empty()) {
    const auto parsed = ParseInteger(token);
    if (parsed) {
      value = *parsed;
    } else {
      code = io_code::kInvalidNumber;
    }
  }
  // Cleared before the check, which may throw, so the next statement does not report the same
  // failure again.
  read_error_ = 0;
  IoCheck(code);
  // Keeps the low 16 bits: -1 becomes 65535 and 65537 becomes 1. An empty token, met only at the
  // end of input, gives 0.
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

std::string Console::ReadPath() {
  std::string path;
  for (int c = Next(); c != kEnd && c != '\n'; c = Next()) {
    if (c != '\r') path += static_cast<char>(c);
  }
  const int32_t code = read_error_;
  read_error_ = 0;
  IoCheck(code);
  return path;
}

}  // namespace rwpm
