/*
 * Reads and writes the console for the dialogue's statements. Input passes through one buffer that
 * Peek refills and Next consumes, so bytes one statement leaves unread serve the next. A failed
 * read is only noted in read_error_; ReadNumber and ReadPath raise it after their last byte.
 */
#include "session/console.h"

#include "core/failure.h"
#include "core/number.h"

namespace rwpm {

namespace {

constexpr char kCtrlZ = 26;  // ends the input wherever it stands

}  // namespace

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
  // The Ctrl+Z stays unconsumed, and at_end_ is never reset, so later reads end here too, whatever
  // follows it.
  if (buffer_[begin_] == kCtrlZ) {
    at_end_ = true;
    return kEnd;
  }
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
  while (Peek() != kEnd && !IsTokenCharacter(Peek())) Next();
  std::string& token = token_;
  token.clear();
  while (token.size() < kTokenLimit && Peek() != kEnd && IsTokenCharacter(Peek())) {
    token += static_cast<char>(Next());
  }
  // Done before the check can raise, so the rest of a rejected or cut-off token isn't read as the
  // next answer.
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
  // Cleared before IoCheck raises, or the next statement would report it again.
  read_error_ = 0;
  IoCheck(code);
  // 70000 gives 4464.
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
