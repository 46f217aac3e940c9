// The result file on Windows: a temporary file beside it, replaced over the name with
// MoveFileExW once it is complete and on the disk.
//
// The header's int members are reused: fd_ holds the temporary file's handle (kernel handles are
// 32-bit values on 64-bit Windows too, see HandleToLong), name_ the full path as given, temp_name_
// the temporary file's full path, both in UTF-8.
//
// Ctrl+C, Ctrl+Break and closing the console window end the process through the system's own
// handler; a handler of ours, installed while the temporary file exists, removes it first and
// then lets the system's handling go on (it returns FALSE), so the run still ends without a
// failure line.
#include "platform/output_file.h"

#include <windows.h>

#include <cstdio>

#include "platform/os_error.h"
#include "platform/win32_text.h"

namespace rwpm {
namespace {

// The handler runs on a thread of its own. The lock makes its removal and the main thread's
// rename exclusive; the handler never gives the lock back, so the main thread can neither rename
// nor report a failure once the process is being ended.
SRWLOCK g_lock = SRWLOCK_INIT;
std::wstring g_pending;  // the temporary file to remove on an interrupt, or empty
bool g_handler_installed = false;

BOOL WINAPI RemoveTempOnInterrupt(DWORD) {
  AcquireSRWLockExclusive(&g_lock);
  if (!g_pending.empty()) DeleteFileW(g_pending.c_str());
  return FALSE;
}

class Locked {
 public:
  Locked() { AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

HANDLE AsHandle(int fd) { return LongToHandle(fd); }

int32_t LastError() { return IoCodeFromSystemError(static_cast<int>(GetLastError())); }

// Where the name starts: after the last "\" or "/", or after a drive's colon ("d:name").
size_t NameStart(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) return separator + 1;
  if (path.size() >= 2 && path[1] == L':') return 2;
  return 0;
}

// Characters that no Windows file name may hold. The temporary file lies in the same directory
// under a name of its own, so the result's name must be judged before anything is written.
bool IsValidName(const std::wstring& name) {
  for (wchar_t c : name) {
    if (c < 32 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos) return false;
  }
  return true;
}

// Short, so that the temporary path is never longer than the shortest result path: the limit of
// 259 characters holds for both.
std::wstring TempName(unsigned attempt) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const unsigned long mix = static_cast<unsigned long>(now.QuadPart) * 2654435761UL ^
                            static_cast<unsigned long>(GetCurrentProcessId()) << 16 ^
                            attempt * 40503UL;
  wchar_t buf[32];
  std::swprintf(buf, 32, L".rwpm-%08lx.tmp", mix & 0xffffffffUL);
  return buf;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

int32_t OutputFile::Fail(int error_number) {
  Discard();
  return IoCodeFromSystemError(error_number);
}

void OutputFile::Discard() {
  if (fd_ != -1) {
    CloseHandle(AsHandle(fd_));
    fd_ = -1;
  }
  if (!temp_name_.empty()) {
    std::wstring temp;
    win32::Utf8ToWide(temp_name_, temp);
    Locked locked;
    DeleteFileW(temp.c_str());
    g_pending.clear();
    temp_name_.clear();
  }
  if (g_handler_installed) {
    SetConsoleCtrlHandler(RemoveTempOnInterrupt, FALSE);
    g_handler_installed = false;
  }
}

int32_t OutputFile::Open(const std::string& path) {
  Discard();
  std::wstring target;
  if (const int32_t code = win32::WidePath(path, target)) return code;
  const size_t name_start = NameStart(target);
  const std::wstring name = target.substr(name_start);
  if (name.empty()) return ERROR_ACCESS_DENIED;
  if (!IsValidName(name)) return IoCodeInvalidName();
  name_ = path;

  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
    // The file must be one that a plain create could cut: not read-only (5), not held by a
    // writer that shares no writing (32). Opening it tells, and changes nothing.
    const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return LastError();
    CloseHandle(probe);
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return LastError();
  }

  if (SetConsoleCtrlHandler(RemoveTempOnInterrupt, TRUE)) g_handler_installed = true;
  const std::wstring directory = target.substr(0, name_start);
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring candidate = directory + TempName(attempt);
    DWORD error = 0;
    {
      Locked locked;
      // Others may read it, and the interrupt handler may remove it while it is open.
      const HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        fd_ = HandleToLong(h);
        temp_name_ = win32::WideToUtf8(candidate);
        g_pending = candidate;
        return 0;
      }
      error = GetLastError();
    }
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      return Fail(static_cast<int>(error));
    }
  }
}

int32_t OutputFile::Write(const char* data, size_t size) {
  if (fd_ == -1) return ERROR_INVALID_HANDLE;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(AsHandle(fd_), data, chunk, &written, nullptr)) {
      return Fail(static_cast<int>(GetLastError()));
    }
    if (written == 0) return Fail(ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return 0;
}

int32_t OutputFile::Commit() {
  if (fd_ == -1) return ERROR_INVALID_HANDLE;
  if (!FlushFileBuffers(AsHandle(fd_))) return Fail(static_cast<int>(GetLastError()));
  const HANDLE h = AsHandle(fd_);
  fd_ = -1;
  if (!CloseHandle(h)) return Fail(static_cast<int>(GetLastError()));

  std::wstring temp, target;
  win32::Utf8ToWide(temp_name_, temp);
  win32::Utf8ToWide(name_, target);
  DWORD error = 0;
  {
    Locked locked;
    // Replaces a file of that name; a directory, a read-only file or one in use refuses (5, 32).
    if (MoveFileExW(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      g_pending.clear();
      temp_name_.clear();
    } else {
      error = GetLastError();
    }
  }
  if (error != 0) return Fail(static_cast<int>(error));
  Discard();
  return 0;
}

}  // namespace rwpm
