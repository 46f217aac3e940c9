// Text conversions of the Windows platform layer (used by the *-win32.cc sources and the Windows
// tests only). Inside the program all text is UTF-8; the system's wide calls take UTF-16, and
// the console takes and gives the bytes of its code pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rwpm::win32 {

/// UTF-16 of the UTF-8 `text`; false when `text` is not valid UTF-8.
bool Utf8ToWide(std::string_view text, std::wstring& wide);

/// UTF-8 of the UTF-16 `wide`; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

/// The path for a wide file call. Returns 0, or the I/O code of an invalid name for a path that
/// holds a NUL character (the system would take only the part before it) or is not UTF-8.
int32_t WidePath(const std::string& path, std::wstring& wide);

/// UTF-8 text in the code page `page`. A character that the page lacks becomes the page's
/// default character, never a look-alike ("best fit"): what is shown must not name another file
/// than the one meant. A broken UTF-8 sequence counts as such a character.
std::string Utf8ToCodePage(std::string_view utf8, unsigned page);

/// Bytes of the code page `page` decoded to UTF-8 as they arrive in pieces: a character whose
/// bytes are split between two pieces (a double-byte page, UTF-8) waits for the rest.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(unsigned page);
  /// The UTF-8 of the whole characters so far.
  std::string Decode(std::string_view bytes);
  /// The UTF-8 of what is left when the input has ended: a cut-off character decodes as what it
  /// is (the page's default character).
  std::string Finish();

 private:
  size_t CompletePart() const;

  unsigned page_;
  unsigned max_char_size_ = 1;
  std::string carry_;  // bytes of an incomplete character
};

}  // namespace rwpm::win32
