#include "platform/win32_text.h"

#include <windows.h>

#include <climits>

#include "platform/os_error.h"

namespace rwpm::win32 {

bool Utf8ToWide(std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > INT_MAX) return false;
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), n) == n;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  if (wide.empty() || wide.size() > INT_MAX / 4) return out;
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

int32_t WidePath(const std::string& path, std::wstring& wide) {
  if (path.find('\0') != std::string::npos || !Utf8ToWide(path, wide)) return IoCodeInvalidName();
  return 0;
}

}  // namespace rwpm::win32
