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

// The code page of text written to `handle`: the console's output code page, or the ANSI code
// page for a file or pipe.
UINT CodePageOf(HANDLE handle) {
  return IsConsole(handle) ? CodePageOr(GetConsoleOutputCP()) : GetACP();
}

UINT OutputCodePage() {
  static const UINT page = CodePageOf(GetStdHandle(STD_OUTPUT_HANDLE));
  return page;
}

// Writes all of `text` to `out`; returns 0 or the I/O code of the failure.
int32_t WriteAllTo(HANDLE out, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // Older consoles refuse very large writes; a pipe or file takes any size.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 32768));
    DWORD written = 0;
    if (!WriteFile(out, p, chunk, &written, nullptr)) {
      return IoCodeFromSystemError(static_cast<int>(GetLastError()));
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    p += written;
    left -= written;
  }
  return 0;
}

// Typed bytes in the input code page, decoded as they arrive.
struct Input {
  explicit Input(UINT page, bool is_console) : console(is_console), decoder(page) {}
  bool console;
  bool ended = false;
  win32::CodePageDecoder decoder;
  std::string pending;  // decoded UTF-8 not yet handed out
};

Input& TheInput() {
  static Input input = [] {
    const bool console = IsConsole(GetStdHandle(STD_INPUT_HANDLE));
    return Input(console ? CodePageOr(GetConsoleCP()) : GetACP(), console);
  }();
  return input;
}

}  // namespace

int32_t StdStreams::Write(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return WriteAllTo(out, win32::Utf8ToCodePage(bytes, OutputCodePage()));
}

void StdError::WriteLine(std::string_view bytes) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  std::string line(bytes);
  line += "\r\n";
  WriteAllTo(err, win32::Utf8ToCodePage(line, CodePageOf(err)));
}

namespace {

// The bytes as they are, to the standard handle `which`, without allocating.
void WriteUnconvertedTo(DWORD which, std::string_view ascii) {
  const HANDLE out = GetStdHandle(which);
  while (!ascii.empty() && out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(out, ascii.data(), static_cast<DWORD>(ascii.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    ascii.remove_prefix(written);
  }
}

}  // namespace

void StdStreams::WriteUnconverted(std::string_view ascii) {
  WriteUnconvertedTo(STD_OUTPUT_HANDLE, ascii);
}

void StdError::WriteLineUnconverted(std::string_view ascii) {
  WriteUnconvertedTo(STD_ERROR_HANDLE, ascii);
  WriteUnconvertedTo(STD_ERROR_HANDLE, "\r\n");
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
    } else if (n == 0 && in.console) {
      // A console's input never ends (Ctrl+Z is a byte): an empty read is Ctrl+C or Ctrl+Break,
      // and the system's handler is ending the process on a thread of its own. Where it does not
      // (wine delivers no such event to a program at a terminal), the process ends as that
      // handler would end it, and the interrupt is not taken for the end of the input.
      Sleep(1000);
      ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    if (n == 0) {
      in.ended = true;
      in.pending += in.decoder.Finish();
      break;
    }
    in.pending += in.decoder.Decode(std::string_view(raw, n));
  }
  got = std::min(capacity, in.pending.size());
  std::memcpy(buffer, in.pending.data(), got);
  in.pending.erase(0, got);
  return 0;
}

}  // namespace rwpm
