// A result file that appears under its name only when it is complete.
//
// The bytes go into a temporary file in the same directory; Commit flushes it to the disk and
// renames it over the name. Until then an older file of that name keeps its content, and every
// way out short of Commit (a failure, the destructor, an interrupt by SIGINT, SIGTERM or SIGHUP)
// removes the temporary file. The file that appears is the one a plain create would have made:
// a new file gets the mode 0666 less the umask, a file it replaces keeps its mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rwpm {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless Commit succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates the temporary file for `path` (bytes as typed; "/" separates directories; no
  /// directory part means the current directory). Returns 0 or the I/O code of the failure:
  /// 3 when the directory does not exist, 5 when `path` names a directory or anything but a
  /// regular file, a file that may not be written, or a directory where no file may be created;
  /// IoCodeInvalidName() for a NUL byte in `path`. Nothing is created on failure.
  int32_t Open(const std::string& path);

  /// Appends `size` bytes. Returns 0 or the I/O code (112 for a full disk).
  int32_t Write(const char* data, size_t size);

  /// Flushes the file to the disk, closes it and renames it over the path given to Open.
  /// Returns 0 or the I/O code; on failure the temporary file is gone and the path unchanged.
  int32_t Commit();

 private:
  int32_t Fail(int error_number);
  void Discard();

  int fd_ = -1;
  int dir_fd_ = -1;
  bool has_old_ = false;  // a regular file of that name exists and is to be replaced
  unsigned old_mode_ = 0;
  unsigned old_uid_ = 0, old_gid_ = 0;
  std::string name_;       // the last component of the path
  std::string temp_name_;  // the temporary file's name in the same directory
};

}  // namespace rwpm
