// Windows system error codes are the program's I/O codes as they come: the messages were written
// for them (2 no such file, 3 no such path, 4 too many open files, 5 access denied, and the rest
// as "E/A-Fehler <code>", such as 32 for a file in use or 112 for a full disk).
#include "platform/os_error.h"

#include <windows.h>

#include <string_view>

#include "platform/win32_text.h"

namespace rwpm {

int32_t IoCodeFromSystemError(int error_number) {
  // A call that failed without setting its error still failed.
  return error_number != 0 ? static_cast<int32_t>(error_number) : ERROR_GEN_FAILURE;
}

int32_t IoCodeInvalidName() { return ERROR_INVALID_NAME; }

std::string SystemReason(int32_t code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "";
  std::wstring_view reason(text, length);
  // The system's messages end with a full stop and a line end, which the diagnostic's line has.
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.remove_suffix(1);
  }
  std::string utf8 = win32::WideToUtf8(reason);
  LocalFree(text);
  return utf8;
}

}  // namespace rwpm
