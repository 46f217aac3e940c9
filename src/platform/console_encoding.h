// The character set of the console's text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rwpm {

class ConsoleEncoding {
 public:
  /// The character set in which the standard streams take the console's text: on Linux the
  /// locale's codeset (LC_CTYPE); on Windows UTF-8, which the streams themselves convert to the
  /// console's code pages (std_streams-win32.cc).
  static ConsoleEncoding FromUser();
  /// Text passed on unchanged (UTF-8 in, UTF-8 out).
  static ConsoleEncoding Utf8() { return ConsoleEncoding(nullptr); }

  ConsoleEncoding(ConsoleEncoding&&) noexcept = default;
  ConsoleEncoding& operator=(ConsoleEncoding&&) noexcept = default;
  ConsoleEncoding(const ConsoleEncoding&) = delete;  // a converter keeps its state between calls
  ConsoleEncoding& operator=(const ConsoleEncoding&) = delete;

  /// Appends the program's UTF-8 text in that character set; a character that the set lacks
  /// becomes '?'.
  void Append(std::string& out, std::string_view utf8) const;

 private:
  struct Converter;  // Linux only: an iconv descriptor
  explicit ConsoleEncoding(std::shared_ptr<Converter> converter)
      : converter_(std::move(converter)) {}
  // Null: UTF-8 passes through. Shared, so that the deleter is bound where a converter is made
  // and only the platform that has one defines Converter.
  std::shared_ptr<Converter> converter_;
};

}  // namespace rwpm
