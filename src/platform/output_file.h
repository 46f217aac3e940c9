// Result files that appear under their names only when they are complete.
//
// The bytes go into a temporary file in the result's directory; a commit flushes it to the disk
// and puts it under its name. Until then an older file of that name keeps its content, and every
// way out short of a successful commit (a failure, the destructor, an interrupt that can be
// caught) leaves no temporary file; what SIGKILL or a crash leaves, the next Open in the directory
// removes. Several files of one directory can be committed together, so that either all
// of them or none of them change. What the file gets of an older one (its permissions) and which
// interrupts are covered is each platform's own: see output_file-linux.cc and -win32.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace rwpm {

/// Files that a run holds written and not yet committed at once, all of which an interrupt
/// removes: a result and its .prj, or those of each day of a month whose archive is not yet
/// checked.
constexpr int kMostUncommittedFiles = 64;

struct OutputFileState;  // each platform's own

class OutputFile {
 public:
  OutputFile();
  ~OutputFile();  // removes the temporary file unless a commit succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates the temporary file for `path` (bytes as typed; the platform's separators; no directory
  /// part means the current directory). Returns 0 or the I/O code of the failure:
  /// io_code::kPathNotFound when the directory does not exist, kAccessDenied when `path` names a
  /// directory or anything but a regular file, a file that may not be written, or a directory where
  /// no file may be created; IoCodeInvalidName() for a NUL byte in `path`. Nothing is created on
  /// failure. Once the name is judged writable, the temporary files that writers ended by SIGKILL
  /// or a crash left in the directory, and that no live writer holds, are removed: regular files
  /// of the user's own with no other name (what can't be, stays).
  int32_t Open(const std::string& path);

  /// As Open, for a file that goes with `main` (opened before, in the same directory): it gets
  /// the permissions that `main`'s file gets.
  int32_t OpenBeside(const std::string& path, const OutputFile& main);

  /// Appends `size` bytes. Returns 0 or the I/O code (112 for a full disk).
  int32_t Write(const char* data, size_t size);

  /// CommitTogether of this file alone.
  int32_t Commit();

 private:
  friend int32_t CommitTogether(std::initializer_list<OutputFile*> files);
  std::unique_ptr<OutputFileState> state_;
};

/// Flushes every file (each opened and written, all in one directory) to the disk and puts them
/// under their names, in the order given. Returns 0 or the I/O code of the first failure; on
/// failure no name has changed and no temporary file is left.
int32_t CommitTogether(std::initializer_list<OutputFile*> files);

}  // namespace rwpm
