// Result files on Windows: each a temporary file beside it, renamed over the name through its
// own handle once it is complete and on the disk. A new file gets the attributes of a plain
// create (the directory's inherited ACL); a file that goes with another gets nothing more, since
// Windows has no mode to hand on.
//
// Every temporary file (`.rwpm-*.tmp`) is held open by its writer without sharing deletion, from
// the moment it has that name until it is removed or renamed through the same handle, so that
// nothing else can remove it meanwhile. A run ended by TerminateProcess or a crash of the machine
// leaves its temporary files; the next run that writes a result into the directory removes every
// one whose writer is gone, as far as it is a regular file of the user's with no other name.
//
// Ctrl+C, Ctrl+Break and closing the console window end the process through the system's own
// handler; a handler of ours, installed while a temporary file exists, marks it for deletion
// (it goes as the ending process closes it) and then lets the system's handling go on (it
// returns FALSE), so the run still ends without a failure line.
//
// Files committed together: each older file but the last one's is moved aside under a temporary
// name first, so that a failure further on can put it back; the last is replaced in one rename,
// after which nothing can fail.
#include "platform/output_file.h"

#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "platform/os_error.h"
#include "platform/win32_text.h"

namespace rwpm {

struct OutputFileState {
  HANDLE handle = INVALID_HANDLE_VALUE;  // the new file, until the commit is over
  std::wstring target;                   // the full path
  std::wstring temp;    // the new file's temporary path while it has that name
  HANDLE backup = INVALID_HANDLE_VALUE;  // an older file that a commit moved aside, while it is
  std::wstring backup_path;              // ... and its temporary path
  int pending_slot = -1;
  int backup_slot = -1;
};

namespace {

// The handler runs on a thread of its own. The lock makes its marking and the main thread's
// renames exclusive; the handler never gives the lock back, so the main thread can neither rename
// nor report a failure once the process is being ended. The program holds at most
// kMostUncommittedFiles at once and moves one older file aside, never more.
SRWLOCK g_lock = SRWLOCK_INIT;
constexpr int kMaxPending = kMostUncommittedFiles + 1;
HANDLE g_pending[kMaxPending] = {};  // temporary files to remove on an interrupt; null: free
int g_pending_count = 0;
bool g_handler_installed = false;

// The file open as `h` (with DELETE access) goes when its last handle is closed.
bool MarkForDeletion(HANDLE h) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

BOOL WINAPI RemoveTempsOnInterrupt(DWORD) {
  AcquireSRWLockExclusive(&g_lock);
  for (const HANDLE h : g_pending) {
    if (h != nullptr) MarkForDeletion(h);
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
int ArmPending(HANDLE h) {
  for (int i = 0; i < kMaxPending; ++i) {
    if (g_pending[i] != nullptr) continue;
    ++g_pending_count;
    g_pending[i] = h;
    return i;
  }
  return -1;  // more files than the program ever writes at once: they stay uncovered
}

// Call with the lock held.
void DisarmPending(int& slot) {
  if (slot < 0) return;
  g_pending[slot] = nullptr;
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

// Temporary names: the prefix, eight lower-case hexadecimal digits, the suffix. Short, so that
// the temporary path is never longer than the shortest result path: the limit of 259 characters
// holds for both.
constexpr std::wstring_view kTempPrefix = L".rwpm-";
constexpr std::wstring_view kTempSuffix = L".tmp";
constexpr size_t kTempDigits = 8;

std::wstring TempName(unsigned attempt) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const unsigned long mix = static_cast<unsigned long>(now.QuadPart) * 2654435761UL ^
                            static_cast<unsigned long>(GetCurrentProcessId()) << 16 ^
                            attempt * 40503UL;
  wchar_t digits[kTempDigits + 1];
  std::swprintf(digits, kTempDigits + 1, L"%08lx", mix & 0xffffffffUL);
  return std::wstring(kTempPrefix) + digits + std::wstring(kTempSuffix);
}

bool IsTempName(std::wstring_view name) {
  if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size()) return false;
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  if (name.substr(kTempPrefix.size() + kTempDigits) != kTempSuffix) return false;
  return name.substr(kTempPrefix.size(), kTempDigits).find_first_not_of(L"0123456789abcdef") ==
         std::wstring_view::npos;
}

constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// The owners a file that this process made can have: the user, and the token's owner of new
// objects (the Administrators group for an elevated process where the system is set so). Each
// is kept in the token's entry that holds it; none when they can't be told.
class OwnSids {
 public:
  OwnSids() {
    struct Token {
      HANDLE h = nullptr;
      ~Token() {
        if (h != nullptr) CloseHandle(h);
      }
    } token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.h)) return;
    user_ = Entry(token.h, TokenUser);
    owner_ = Entry(token.h, TokenOwner);
  }
  /// Whether `sid` is one of them; true when none could be told.
  bool Holds(PSID sid) const {
    const PSID user = user_.empty() ? nullptr
                                    : reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
    const PSID owner =
        owner_.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*>(owner_.data())->Owner;
    if (user == nullptr && owner == nullptr) return true;
    return (user != nullptr && EqualSid(sid, user)) || (owner != nullptr && EqualSid(sid, owner));
  }

 private:
  static std::vector<unsigned char> Entry(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<unsigned char> entry(size);
    if (size == 0 || !GetTokenInformation(token, what, entry.data(), size, &size)) entry.clear();
    return entry;
  }
  std::vector<unsigned char> user_, owner_;
};

// Whether the file open as `h` (with READ_CONTROL) is not known to be another user's: a file
// system that keeps no owners (FAT) tells none.
bool NotAnothers(HANDLE h, const OwnSids& own) {
  PSID file_owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &file_owner, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  const bool not_anothers = file_owner == nullptr || own.Holds(file_owner);
  LocalFree(descriptor);
  return not_anothers;
}

// Removes the temporary file at `path` when a run of this user left it: a regular file, no
// reparse point, of that one name, not another user's. A live writer's file can't be opened for
// deletion, since its writer shares none.
void RemoveIfLeftByUs(const std::wstring& path, const OwnSids& own) {
  const HANDLE h = CreateFileW(path.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & kNotAFile) == 0 &&
      info.nNumberOfLinks == 1 && NotAnothers(h, own)) {
    MarkForDeletion(h);
  }
  CloseHandle(h);
}

// The temporary files that runs ended by TerminateProcess or a crash left in `directory` (empty,
// "d:" or ending in a separator). A live writer holds its files without sharing deletion, so that
// they cannot be removed: only abandoned files go. Links, directories, files of another name as
// well (hard links) and another user's files of such a name stay, and so does whatever can't be
// removed; nothing here fails the run.
void RemoveAbandonedTemps(const std::wstring& directory) {
  try {
    const std::wstring pattern =
        directory + std::wstring(kTempPrefix) + L"*" + std::wstring(kTempSuffix);
    const OwnSids own;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
      // The pattern matches short names too; the name itself must be one of ours.
      if ((found.dwFileAttributes & kNotAFile) == 0 && IsTempName(found.cFileName)) {
        RemoveIfLeftByUs(directory + found.cFileName, own);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  } catch (const std::bad_alloc&) {
    // Left for another run.
  }
}

// Renames the file open as `h` (with DELETE access) to the full path `path`, over a file there
// when `replace`. Returns 0 or the system's error.
DWORD RenameOpen(HANDLE h, const std::wstring& path, bool replace) {
  const size_t name_offset = offsetof(FILE_RENAME_INFO, FileName);
  const size_t name_bytes = path.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(
      std::max(sizeof(FILE_RENAME_INFO), name_offset + name_bytes + sizeof(wchar_t)));
  FILE_RENAME_INFO* const info = new (buffer.data()) FILE_RENAME_INFO{};
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(buffer.data() + name_offset, path.c_str(), name_bytes + sizeof(wchar_t));
  if (!SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    return GetLastError();
  }
  return 0;
}

// Closes `h`; its file goes with it when `remove`, then no longer named `path`.
void Close(HANDLE& h, bool remove, std::wstring& path) {
  if (h == INVALID_HANDLE_VALUE) return;
  // Marked before the handle goes, so that no other program can remove it or take its name first.
  const bool marked = remove && MarkForDeletion(h);
  CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
  if (remove && !marked) DeleteFileW(path.c_str());
  path.clear();
}

void Discard(OutputFileState& s) {
  {
    Locked locked;
    if (!s.temp.empty()) Close(s.handle, true, s.temp);
    DisarmPending(s.pending_slot);
    // An older file still aside is there only after a successful commit: no longer wanted.
    if (s.backup != INVALID_HANDLE_VALUE) Close(s.backup, true, s.backup_path);
    DisarmPending(s.backup_slot);
  }
  Close(s.handle, false, s.temp);
  UpdateHandler();
}

int32_t Fail(OutputFileState& s, DWORD error) {
  Discard(s);
  return IoCodeFromSystemError(static_cast<int>(error));
}

int32_t OpenFile(OutputFileState& s, const std::string& path, bool main) {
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
  if (main) RemoveAbandonedTemps(directory);
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring candidate = directory + TempName(attempt);
    DWORD error = 0;
    {
      Locked locked;
      // Others may read it; DELETE lets the handle rename it, mark it for deletion, and keep
      // anyone else from removing it.
      const HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        s.handle = h;
        s.temp = candidate;
        s.pending_slot = ArmPending(h);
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

// Moves an older file of the name aside, under a fresh temporary name beside it, held as the
// temporary files are. Returns 0 or the system's error; no older file is no error. Call with the
// lock held.
DWORD MoveOlderAside(OutputFileState& s) {
  const HANDLE older = CreateFileW(s.target.c_str(), DELETE | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (older == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  const std::wstring directory = s.target.substr(0, NameStart(s.target));
  for (unsigned attempt = 0;; ++attempt) {
    const std::wstring candidate = directory + TempName(attempt + 1000);
    const DWORD error = RenameOpen(older, candidate, false);
    if (error == 0) {
      s.backup = older;
      s.backup_path = candidate;
      s.backup_slot = ArmPending(older);
      return 0;
    }
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      CloseHandle(older);
      return error;
    }
  }
}

// Puts the temporary file over the name. A directory, a read-only file or one in use refuses
// (5, 32). Returns 0 or the system's error. Call with the lock held.
DWORD Place(OutputFileState& s, bool last) {
  if (!last) {
    if (const DWORD error = MoveOlderAside(s)) return error;
  }
  if (const DWORD error = RenameOpen(s.handle, s.target, true)) return error;
  s.temp.clear();
  DisarmPending(s.pending_slot);
  // The rename goes to the disk before the next step, as the file's content did.
  if (!FlushFileBuffers(s.handle)) return GetLastError();
  return 0;
}

// Takes back a Place, or what a failed one did: the older file returns, or the name is free.
// Call with the lock held.
void Unplace(OutputFileState& s) {
  if (s.temp.empty() && s.handle != INVALID_HANDLE_VALUE) {
    // In place: replaced by the older file, or removed where there is none.
    std::wstring placed = s.target;
    Close(s.handle, s.backup == INVALID_HANDLE_VALUE, placed);
  }
  if (s.backup != INVALID_HANDLE_VALUE) {
    RenameOpen(s.backup, s.target, true);
    DisarmPending(s.backup_slot);
    CloseHandle(s.backup);
    s.backup = INVALID_HANDLE_VALUE;
    s.backup_path.clear();
  }
}

}  // namespace

OutputFile::OutputFile() : state_(new OutputFileState) {}

OutputFile::~OutputFile() { Discard(*state_); }

int32_t OutputFile::Open(const std::string& path) { return OpenFile(*state_, path, true); }

int32_t OutputFile::OpenBeside(const std::string& path, const OutputFile&) {
  return OpenFile(*state_, path, false);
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
    if (!FlushFileBuffers(f->state_->handle)) return fail_all(GetLastError());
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
  for (OutputFile* f : files) Discard(*f->state_);
  return 0;
}

}  // namespace rwpm
