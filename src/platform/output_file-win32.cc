// Result files on Windows: each a temporary file beside it, put over the name with MoveFileExW
// once it is complete and on the disk. A new file gets the attributes of a plain create (the
// directory's inherited ACL); a file that goes with another gets nothing more, since Windows has
// no mode to hand on.
//
// Ctrl+C, Ctrl+Break and closing the console window end the process through the system's own
// handler; a handler of ours, installed while a temporary file exists, removes it first and
// then lets the system's handling go on (it returns FALSE), so the run still ends without a
// failure line.
//
// Files committed together: each older file but the last one's is moved aside under a temporary
// name first, so that a failure further on can put it back; the last is replaced in one move,
// after which nothing can fail.
#include "platform/output_file.h"

#include <windows.h>

#include <cstdio>

#include "platform/os_error.h"
#include "platform/win32_text.h"

namespace rwpm {

struct OutputFileState {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring target;  // the full path
  std::wstring temp;    // the temporary file's full path while it exists
  std::wstring backup;  // where a commit moved the older file aside, while it is there
  int pending_slot = -1;
};

namespace {

// The handler runs on a thread of its own. The lock makes its removal and the main thread's
// renames exclusive; the handler never gives the lock back, so the main thread can neither rename
// nor report a failure once the process is being ended. The program writes the result and its
// companion at once, never more.
SRWLOCK g_lock = SRWLOCK_INIT;
constexpr int kMaxPending = 2;
std::wstring g_pending[kMaxPending];  // temporary files to remove on an interrupt
int g_pending_count = 0;
bool g_handler_installed = false;

BOOL WINAPI RemoveTempsOnInterrupt(DWORD) {
  AcquireSRWLockExclusive(&g_lock);
  for (const std::wstring& temp : g_pending) {
    if (!temp.empty()) DeleteFileW(temp.c_str());
  }
  return FALSE;
}

class Locked {
 public:
  Locked() { AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Call with the lock held.
int ArmPending(const std::wstring& temp) {
  for (int i = 0; i < kMaxPending; ++i) {
    if (!g_pending[i].empty()) continue;
    ++g_pending_count;
    g_pending[i] = temp;
    return i;
  }
  return -1;  // more files than the program ever writes at once: they stay uncovered
}

// Call with the lock held.
void DisarmPending(int& slot) {
  if (slot < 0) return;
  g_pending[slot].clear();
  slot = -1;
  --g_pending_count;
}

// The handler is there while a temporary file is. Called without the lock, since the system may
// hold its own list of handlers while ours waits for the lock.
void UpdateHandler() {
  if (g_pending_count > 0 && !g_handler_installed) {
    g_handler_installed = SetConsoleCtrlHandler(RemoveTempsOnInterrupt, TRUE) != 0;
  } else if (g_pending_count == 0 && g_handler_installed) {
    SetConsoleCtrlHandler(RemoveTempsOnInterrupt, FALSE);
    g_handler_installed = false;
  }
}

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

void Discard(OutputFileState& s) {
  if (s.handle != INVALID_HANDLE_VALUE) {
    CloseHandle(s.handle);
    s.handle = INVALID_HANDLE_VALUE;
  }
  if (!s.temp.empty()) {
    Locked locked;
    DeleteFileW(s.temp.c_str());
    DisarmPending(s.pending_slot);
    s.temp.clear();
  }
  UpdateHandler();
}

int32_t Fail(OutputFileState& s, DWORD error) {
  Discard(s);
  return IoCodeFromSystemError(static_cast<int>(error));
}

int32_t OpenFile(OutputFileState& s, const std::string& path) {
  Discard(s);
  std::wstring target;
  if (const int32_t code = win32::WidePath(path, target)) return code;
  const size_t name_start = NameStart(target);
  const std::wstring name = target.substr(name_start);
  if (name.empty()) return ERROR_ACCESS_DENIED;
  if (!IsValidName(name)) return IoCodeInvalidName();
  s.target = target;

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
        s.handle = h;
        s.temp = candidate;
        s.pending_slot = ArmPending(candidate);
        error = 0;
      } else {
        error = GetLastError();
      }
    }
    if (error == 0) {
      UpdateHandler();
      return 0;
    }
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      return Fail(s, error);
    }
  }
}

// Moves an older file of the name aside, under a fresh temporary name beside it. Returns 0 or
// the system's error; no older file is no error.
DWORD MoveOlderAside(OutputFileState& s) {
  const std::wstring directory = s.target.substr(0, NameStart(s.target));
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring candidate = directory + TempName(attempt + 1000);
    if (MoveFileExW(s.target.c_str(), candidate.c_str(), MOVEFILE_WRITE_THROUGH)) {
      s.backup = candidate;
      return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return 0;
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      return error;
    }
  }
}

// Puts the temporary file over the name. A directory, a read-only file or one in use refuses
// (5, 32). Returns 0 or the system's error.
DWORD Place(OutputFileState& s, bool last) {
  if (!last) {
    if (const DWORD error = MoveOlderAside(s)) return error;
  }
  if (!MoveFileExW(s.temp.c_str(), s.target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return GetLastError();
  }
  DisarmPending(s.pending_slot);
  s.temp.clear();
  return 0;
}

// Takes back a Place, or what a failed one did: the older file returns, or the name is free.
void Unplace(OutputFileState& s) {
  if (s.temp.empty()) DeleteFileW(s.target.c_str());
  if (!s.backup.empty()) {
    MoveFileExW(s.backup.c_str(), s.target.c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    s.backup.clear();
  }
}

}  // namespace

OutputFile::OutputFile() : state_(new OutputFileState) {}

OutputFile::~OutputFile() { Discard(*state_); }

int32_t OutputFile::Open(const std::string& path) { return OpenFile(*state_, path); }

int32_t OutputFile::OpenBeside(const std::string& path, const OutputFile&) {
  return OpenFile(*state_, path);
}

int32_t OutputFile::Write(const char* data, size_t size) {
  OutputFileState& s = *state_;
  if (s.handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD written = 0;
    if (!WriteFile(s.handle, data, chunk, &written, nullptr)) return Fail(s, GetLastError());
    if (written == 0) return Fail(s, ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return 0;
}

int32_t OutputFile::Commit() { return CommitTogether({this}); }

int32_t CommitTogether(std::initializer_list<OutputFile*> files) {
  const auto fail_all = [&files](DWORD error) {
    for (OutputFile* f : files) Discard(*f->state_);
    return IoCodeFromSystemError(static_cast<int>(error));
  };
  for (OutputFile* f : files) {
    if (f->state_->handle == INVALID_HANDLE_VALUE) return fail_all(ERROR_INVALID_HANDLE);
  }
  for (OutputFile* f : files) {
    OutputFileState& s = *f->state_;
    if (!FlushFileBuffers(s.handle)) return fail_all(GetLastError());
    const HANDLE h = s.handle;
    s.handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) return fail_all(GetLastError());
  }
  DWORD error = 0;
  {
    Locked locked;
    for (OutputFile* const* f = files.begin(); f != files.end(); ++f) {
      error = Place(*(*f)->state_, f + 1 == files.end());
      if (error == 0) continue;
      for (OutputFile* const* back = f + 1; back != files.begin();) Unplace(*(*--back)->state_);
      break;
    }
  }
  if (error != 0) return fail_all(error);
  // The older files moved aside are no longer wanted.
  for (OutputFile* f : files) {
    OutputFileState& s = *f->state_;
    if (!s.backup.empty()) DeleteFileW(s.backup.c_str());
    s.backup.clear();
  }
  UpdateHandler();
  return 0;
}

}  // namespace rwpm
