// Files read by the program: the existence test of the walk and the reading of RW files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rwpm {

/// True when `path` names an existing regular file, links followed. Never fails: a directory, a
/// device or pipe, a dangling link, a path that can't be examined and a path holding a NUL byte
/// all answer false.
bool FileExists(const std::string& path);

/// A file open for reading only, from its first byte, without a lock: other programs may go on
/// reading and writing it.
class InputFile {
 public:
  InputFile() = default;
  /// A file still open (only a failed read leaves one) is closed without a check.
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// Returns 0 or the I/O code of the failure: 2 for a missing file, 3 when its directory is
  /// missing; a path holding a NUL byte gives the code of an invalid name rather than opening the
  /// file that its first part names.
  int32_t Open(const std::string& path);
  /// Tells the system that the file will be read once, in order, for a larger readahead. A hint
  /// only: it can't fail.
  void HintSequential();
  /// Reads the next bytes into `buffer` until `capacity` bytes came or the file ended; `got` says
  /// how many came, so fewer than `capacity` means the end. Returns 0 or the I/O code of a
  /// failed read.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got);
  /// Returns 0 or the I/O code of the failure.
  int32_t Close();

 private:
  int fd_ = -1;
};

}  // namespace rwpm
