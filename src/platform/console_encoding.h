// The character set of the console's text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rwpm {

class ConsoleEncoding {
 public:
  /// The console's character set as the user's settings name it.
  static ConsoleEncoding FromUser();
  /// Text passed on unchanged (UTF-8 in, UTF-8 out).
  static ConsoleEncoding Utf8();

  ConsoleEncoding(ConsoleEncoding&&) noexcept;
  ConsoleEncoding& operator=(ConsoleEncoding&&) noexcept;
  ~ConsoleEncoding();

  /// Appends the program's UTF-8 text in the console's character set; a character that the set
  /// lacks becomes '?'.
  void Append(std::string& out, std::string_view utf8) const;

 private:
  struct Converter;
  explicit ConsoleEncoding(std::unique_ptr<Converter> converter);
  std::unique_ptr<Converter> converter_;  // null: UTF-8 passes through
};

}  // namespace rwpm
