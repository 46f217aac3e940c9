// RW files on Windows.
#include "platform/input_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/os_error.h"
#include "platform/win32_text.h"

namespace rwpm {

// Decides from the name's attributes alone where it can; only a reparse point costs an opened
// handle, which is closed again before the answer.
PathKind KindOfPath(const std::string& path) {
  std::wstring wide;
  if (win32::WidePath(path, wide) != 0 || wide.empty()) return PathKind::kNone;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kOther;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return PathKind::kRegular;
  // A link: what it leads to must be a file. Opening it follows it.
  const HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A dangling link fails to open and counts as nothing. FILE_FLAG_BACKUP_SEMANTICS lets a
  // directory be opened too, so a link to one gets as far as kOther; without the flag it would end
  // here as kNone.
  if (h == INVALID_HANDLE_VALUE) return PathKind::kNone;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool file = GetFileInformationByHandle(h, &info) != 0 &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                    GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return file ? PathKind::kRegular : PathKind::kOther;
}

// INVALID_HANDLE_VALUE, not null, marks "no file open", as that is what CreateFileW returns on
// failure.
struct InputFileState {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

InputFile::InputFile() : state_(std::make_unique<InputFileState>()) {}

InputFile::~InputFile() {
  if (state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
}

int32_t InputFile::Open(const std::string& path) {
  std::wstring wide;
  if (const int32_t code = win32::WidePath(path, wide)) return code;
  // Shared for reading, writing and deleting: the program takes no lock on the archive.
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) return IoCodeFromSystemError(static_cast<int>(GetLastError()));
  // Another program may have put a named pipe or a device in the file's place since the walk saw
  // it; reading one could wait forever.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return IoCodeFromSystemError(ERROR_ACCESS_DENIED);
  }
  // Stored only after both checks, so a failed Open leaves the destructor nothing to close.
  state_->handle = h;
  return 0;
}

// FILE_FLAG_SEQUENTIAL_SCAN, given at the opening, is the system's form of this hint.
void InputFile::HintSequential() {}

int32_t InputFile::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity) {
    // ReadFile counts in 32 bits, so each request is capped at 1 GiB: a 2.5 GiB buffer takes at
    // least three rounds. Uncapped, a remainder of exactly 4 GiB would be cast to 0 and its empty
    // read taken for the end of the file.
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(capacity - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(state_->handle, buffer + got, ask, &n, nullptr)) {
      const DWORD error = GetLastError();
      // The end can show as this error or as a success with zero bytes; either way the result is
      // 0, with `got` below `capacity`.
      if (error == ERROR_HANDLE_EOF) break;
      return IoCodeFromSystemError(static_cast<int>(error));
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int32_t InputFile::Rewind() {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(state_->handle, start, nullptr, FILE_BEGIN)) {
    return IoCodeFromSystemError(static_cast<int>(GetLastError()));
  }
  return 0;
}

int32_t InputFile::SeekTo(uint64_t offset) {
  LARGE_INTEGER at{};
  // An offset of 2^63 or more turns negative here, and SetFilePointerEx refuses it. One past the
  // end is accepted, and the next Read then gets 0 bytes.
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(state_->handle, at, nullptr, FILE_BEGIN)) {
    return IoCodeFromSystemError(static_cast<int>(GetLastError()));
  }
  return 0;
}

int32_t InputFile::Identify(FileIdentity& identity) const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(state_->handle, &info)) {
    return IoCodeFromSystemError(static_cast<int>(GetLastError()));
  }
  identity.volume = info.dwVolumeSerialNumber;
  // The cast comes before the shift because shifting a 32-bit DWORD by 32 is undefined. High 1 and
  // low 2 give 4294967298.
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.written = static_cast<int64_t>(
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return 0;
}

int32_t InputFile::Close() {
  const HANDLE h = state_->handle;
  // Cleared before the call, so that even after a failed CloseHandle the destructor won't close
  // the same handle value again.
  state_->handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h)) return IoCodeFromSystemError(static_cast<int>(GetLastError()));
  return 0;
}

}  // namespace rwpm
