// TempDir, WriteFile and ReadFile on Windows: UTF-8 paths through the wide file calls, as the
// program's own.
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "platform/win32_text.h"
#include "support/temp_dir.h"
#include "support/win32_files.h"

namespace rwpm::test {
// CreateDirectoryW both tests and claims a name: it succeeds only if the directory did not exist,
// so two test processes can't end up sharing one. A name already taken leads to the next attempt,
// and any other error ends the loop at once.
TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  // GetTempPathW returns 0 on failure and the needed size when the buffer is too small. Its result
  // ends with a backslash, so the name is appended directly.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW");
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    wchar_t name[64];
    // The attempt number changes the low bits, so a retry within the same tick still gets a new
    // name.
    swprintf(name, 64, L"rwpm-test-%08lx", (GetTickCount() * 2654435761UL) ^
                                                (GetCurrentProcessId() << 12) ^ attempt);
    const std::wstring dir = std::wstring(base) + name;
    if (CreateDirectoryW(dir.c_str(), nullptr)) {
      // The trailing backslash is part of the path, and tests append file names to it without a
      // separator.
      path_ = win32::WideToUtf8(dir) + "\\";
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary directory");
}

// File system errors go into ec and are dropped, since an exception leaving a destructor would end
// the test program. A failed step turns the iterator into the end iterator, so the loop still
// stops.
TempDir::~TempDir() {
  std::error_code ec;
  const std::filesystem::path root(Wide(path_));
  // Tests may leave read-only files behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const std::filesystem::path p(Wide(path));
  if (p.has_parent_path()) {
    // An error here is ignored because CreateFileW then fails and reports the path.
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
  }
  const HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD written = 0;
  // Empty content needs no write, as CREATE_ALWAYS has already left an empty file. The "::" picks
  // the system call over this function of the same name.
  const bool ok = bytes.empty() || (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                &written, nullptr) &&
                                    written == bytes.size());
  // Closed before the throw, so a failed write doesn't leave the file locked.
  CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char chunk[65536];
  DWORD n = 0;
  while (::ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n > 0) bytes.append(chunk, n);
  CloseHandle(h);
  return bytes;
}

}  // namespace rwpm::test
