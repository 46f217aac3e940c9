// Text conversions of the Windows platform layer (used by the *-win32.cc sources only). Inside
// the program all text is UTF-8; the system's wide calls take UTF-16.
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

}  // namespace rwpm::win32
