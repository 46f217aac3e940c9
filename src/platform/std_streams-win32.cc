// Standard input and output through their handles, with the code page work of a Windows console
// program done here: text goes out in the console's output code page, or in the ANSI code page
// when standard output is redirected to a file or pipe; input is decoded from the console's input
// code page, or from the ANSI code page when standard input is redirected. The rest of the
// program sees UTF-8 both ways (console_encoding-win32.cc).
//
// The state below belongs to the process's one standard input and output, not to an object: two
// StdStreams share it, as they share the handles.
#include "platform/std_streams.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/os_error.h"
#include "platform/win32_text.h"

namespace rwpm {
namespace {

// A console handle answers GetConsoleMode; a file, pipe or NUL does not.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// The console's code page reads as 0 without a console; the ANSI code page stands in.
UINT CodePageOr(UINT console_page) { return console_page != 0 ? console_page : GetACP(); }

UINT OutputCodePage() {
  static const UINT page =
      IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ? CodePageOr(GetConsoleOutputCP()) : GetACP();
  return page;
}

// Code pages whose conversions take no flags (Microsoft's list for WideCharToMultiByte).
bool TakesNoFlags(UINT page) {
  return page == CP_UTF8 || page == CP_UTF7 || page == 42 || page == 54936 ||
         (page >= 50220 && page <= 50229) || (page >= 57002 && page <= 57011);
}

// UTF-8 text in `page`. A character that the page lacks becomes the page's default character, not
// a look-alike ("best fit"), so that what is shown never names another file than the one meant.
std::string FromUtf8(std::string_view utf8, UINT page) {
  if (page == CP_UTF8) return std::string(utf8);
  std::wstring wide;
  if (!win32::Utf8ToWide(utf8, wide)) {
    // Not UTF-8 (no text of the program's is so): each broken sequence shows as U+FFFD.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    wide.resize(static_cast<size_t>(std::max(n, 0)));
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  }
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  DWORD flags = TakesNoFlags(page) ? 0 : WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0 && flags != 0) {
    flags = 0;
    n = WideCharToMultiByte(page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
  }
  if (n <= 0) return std::string(utf8);  // a page the system can't convert to: leave the bytes
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(page, flags, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// Typed bytes in the input code page, decoded as they arrive. A character whose bytes are split
// between two reads (a double-byte page, UTF-8) waits in `carry` for the rest.
struct Input {
  UINT page = 0;
  UINT max_char_size = 1;
  bool console = false;
  bool ended = false;
  std::string carry;    // bytes of an incomplete character
  std::string pending;  // decoded UTF-8 not yet handed out
};

Input& TheInput() {
  static Input input = [] {
    Input in;
    in.console = IsConsole(GetStdHandle(STD_INPUT_HANDLE));
    in.page = in.console ? CodePageOr(GetConsoleCP()) : GetACP();
    CPINFO info{};
    if (in.page != CP_UTF8 && GetCPInfo(in.page, &info)) in.max_char_size = info.MaxCharSize;
    if (in.page == CP_UTF8) in.max_char_size = 4;
    return in;
  }();
  return input;
}

// How many leading bytes of `bytes` are whole characters of the input's page.
size_t CompletePart(const Input& in, const std::string& bytes) {
  if (in.max_char_size == 1) return bytes.size();
  if (in.page == CP_UTF8) {
    // A lead byte among the last three whose sequence runs past the end.
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if (c < 0x80) break;
      if (c >= 0xC0) {
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return length > back ? bytes.size() - back : bytes.size();
      }
    }
    return bytes.size();
  }
  size_t i = 0;
  while (i < bytes.size()) {
    if (IsDBCSLeadByteEx(in.page, static_cast<BYTE>(bytes[i]))) {
      if (i + 1 == bytes.size()) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return bytes.size();
}

void Decode(Input& in, const std::string& bytes) {
  if (bytes.empty()) return;
  if (in.page == CP_UTF8) {
    in.pending += bytes;
    return;
  }
  const int size = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(in.page, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) {
    in.pending += bytes;  // a page the system can't decode: the bytes as they are
    return;
  }
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(in.page, 0, bytes.data(), size, wide.data(), n);
  in.pending += win32::WideToUtf8(wide);
}

}  // namespace

int32_t StdStreams::Write(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  const std::string text = FromUtf8(bytes, OutputCodePage());
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // Older consoles refuse very large writes; a pipe or file takes any size.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 32768));
    DWORD written = 0;
    if (!WriteFile(out, p, chunk, &written, nullptr)) return IoCodeFromSystemError(GetLastError());
    if (written == 0) return ERROR_WRITE_FAULT;
    p += written;
    left -= written;
  }
  return 0;
}

int32_t StdStreams::Read(char* buffer, size_t capacity, size_t& got) {
  got = 0;
  Input& in = TheInput();
  while (in.pending.empty() && !in.ended) {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    char raw[4096];
    DWORD n = 0;
    if (!ReadFile(handle, raw, sizeof raw, &n, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe has closed its end: that is the end of the input.
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
        return IoCodeFromSystemError(static_cast<int>(error));
      }
      n = 0;
    } else if (n == 0 && in.console && GetLastError() == ERROR_OPERATION_ABORTED) {
      // Ctrl+C interrupted the read; the system's handler is ending the process on its own
      // thread. Give it the time to, rather than take the interrupt for the end of input.
      Sleep(1000);
      continue;
    }
    if (n == 0) {
      in.ended = true;
      Decode(in, in.carry);  // a character cut off by the end decodes as what it is
      in.carry.clear();
      break;
    }
    in.carry.append(raw, n);
    const size_t complete = CompletePart(in, in.carry);
    Decode(in, in.carry.substr(0, complete));
    in.carry.erase(0, complete);
  }
  got = std::min(capacity, in.pending.size());
  std::memcpy(buffer, in.pending.data(), got);
  in.pending.erase(0, got);
  return 0;
}

}  // namespace rwpm
