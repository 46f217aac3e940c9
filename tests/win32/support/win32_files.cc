/*
 * Turns the tests' UTF-8 strings into the forms Windows expects and finds out whether the user's
 * region suits the German output. Paths and console text both pass through Wide first; from there
 * MakeDirectories goes to the file system and InAnsiCodePage narrows the text again. The skip
 * macro asks for the reason first, and only if there is one whether to fail instead of skip.
 */
#include "support/win32_files.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/win32_text.h"

namespace rwpm::test {

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  win32::Utf8ToWide(utf8, wide);
  return wide;
}

void MakeDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(Wide(path)), ec);
  if (ec) throw std::runtime_error("cannot make " + path + ": " + ec.message());
}

std::string InAnsiCodePage(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  if (wide.empty()) return std::string();
  // The first call only measures and the second fills the buffer. The length is passed explicitly,
  // so no terminating zero is counted. In code page 1252 the two UTF-8 bytes of "ü" become one.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::string NotGermanRegion() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  wchar_t picture[80] = {};
  GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 80);
  if (std::wstring(name) != L"de-DE" || std::wstring(picture) != L"dd.MM.yyyy" || GetACP() != 1252) {
    return "needs the region de-DE with the short date dd.MM.yyyy and ANSI code page 1252 (under "
           "wine: LANG=de_DE.UTF-8, and sShortDate in HKCU\\Control Panel\\International); here "
           "the region is " + std::string(name, name + wcslen(name)) + ", the short date " +
           std::string(picture, picture + wcslen(picture)) + ", the code page " +
           std::to_string(GetACP());
  }
  return "";
}

bool GermanRegionRequired() {
  const char* v = std::getenv("RWPM_REQUIRE_GERMAN_REGION");
  // Unset and "0" both mean not required; "1" turns a skip into a failure.
  return v != nullptr && std::strcmp(v, "") != 0 && std::strcmp(v, "0") != 0;
}

}  // namespace rwpm::test
