// The console statements of the dialogue and the walk. Every statement ends with its I/O check,
// so a failed write or read raises EInOutError right there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "platform/console_encoding.h"
#include "platform/std_streams.h"

namespace rwpm {

/// Bytes already in the console's character set: a typed path, a date from the regional formats.
struct Native {
  std::string_view bytes;
};

class Console {
 public:
  Console(ConsoleIo& io, ConsoleEncoding encoding) : io_(io), encoding_(std::move(encoding)) {}

  /// A line: the pieces (program text in UTF-8, or Native bytes), then CR LF.
  template <typename... Pieces>
  void Line(const Pieces&... pieces) {
    std::string out;
    (Append(out, pieces), ...);
    out += "\r\n";
    IoCheck(io_.Write(out));
  }
  /// A line that holds a single space.
  void BlankLine() { Line(" "); }
  /// Text without a line end; the answer follows on the same console line.
  void Prompt(std::string_view text);

  /// Reads a number as the dialogue does: skips the characters between tokens across lines, takes a
  /// token (number.h), discards the rest of the line, and only then fails with
  /// io_code::kInvalidNumber when the token is no number. The end of input gives 0. Keeps the low
  /// 16 bits.
  uint16_t ReadNumber();
  /// The token that the last ReadNumber took, whether or not it was a number; empty when the
  /// input ended before one.
  const std::string& LastToken() const { return token_; }
  /// Whether a read has met the end of the input (or a Ctrl+Z).
  bool InputEnded() const { return at_end_; }
  /// Reads the rest of the current line, byte for byte, without its line end; carriage returns
  /// are dropped. The end of input gives what was read before it.
  std::string ReadPath();

  /// The failure line "<class name>: <message>" with CR LF; returns the I/O code of the write,
  /// as nothing is left to report a failure of it.
  int32_t WriteFailureLine(const char* class_name, std::string_view message);

 private:
  static constexpr int kEnd = -1;

  void Append(std::string& out, std::string_view utf8) const { encoding_.Append(out, utf8); }
  void Append(std::string& out, const char* utf8) const { encoding_.Append(out, utf8); }
  void Append(std::string& out, const std::string& utf8) const { encoding_.Append(out, utf8); }
  static void Append(std::string& out, Native native) { out.append(native.bytes); }

  int Peek();
  int Next();
  void DiscardLine();

  ConsoleIo& io_;
  ConsoleEncoding encoding_;
  char buffer_[4096] = {};
  size_t begin_ = 0, end_ = 0;
  bool at_end_ = false;     // end of input, or a Ctrl+Z, was met
  std::string token_;       // of the last number read
  int32_t read_error_ = 0;  // the I/O code of a failed read, reported by the statement's check
};

}  // namespace rwpm
