// Files read by the program: the existence test of the walk and the reading of RW files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rwpm {

/// What a path names, links followed.
enum class PathKind {
  kNone,     // nothing, a dangling link, a path that can't be examined or that holds a NUL byte
  kRegular,  // a regular file
  kOther,    // a directory; on Linux a device or pipe too (Windows gives those names of their own,
             // which the walk's paths never take)
};

/// What `path` names. Never fails: every doubt answers kNone. InputFile::Open refuses all but a
/// regular file on both systems.
PathKind KindOfPath(const std::string& path);

/// True when `path` names an existing file that is no directory, links followed (KindOfPath).
inline bool FileExists(const std::string& path) { return KindOfPath(path) == PathKind::kRegular; }

/// What tells one file from another, and a file from itself rewritten: the volume and the file's
/// number on it, its size and the time it was last written.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  int64_t written = 0;  // in the system's own unit

  bool operator==(const FileIdentity& o) const {
    return volume == o.volume && file == o.file && size == o.size && written == o.written;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

struct InputFileState;  // each platform's own: a descriptor on Linux, a handle on Windows

/// A file open for reading only, from its first byte, without a lock: other programs may go on
/// reading and writing it.
class InputFile {
 public:
  InputFile();
  /// A file still open (only a failed read leaves one) is closed without a check.
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  /// Returns 0 or the I/O code of the failure: io_code::kFileNotFound for a missing file,
  /// kPathNotFound when its directory is missing, kAccessDenied for a name that is no regular file
  /// once open (a named pipe or a device put in its place), which is never waited on; a path
  /// holding a NUL byte gives the code of an invalid name rather than opening the file that its
  /// first part names. A file that another program holds a lease on (Linux) opens once that program
  /// has given the lease up.
  int32_t Open(const std::string& path);
  /// Tells the system that the file will be read once, in order, for a larger readahead. A hint
  /// only: it can't fail.
  void HintSequential();
  /// Reads the next bytes into `buffer` until `capacity` bytes came or the file ended; `got` says
  /// how many came, so fewer than `capacity` means the end. A read that would have to wait is
  /// waited for. Returns 0 or the I/O code of a failed read.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got);
  /// Goes back to the first byte of the file that Open opened, whatever its name leads to now.
  /// Returns 0 or the I/O code of the failure.
  int32_t Rewind();
  /// Goes to byte `offset` of that file, so that a member of a plain archive is read without the
  /// bytes before it. Returns 0 or the I/O code of the failure.
  int32_t SeekTo(uint64_t offset);
  /// The identity of the open file as it is now. Returns 0 or the I/O code of the failure.
  int32_t Identify(FileIdentity& identity) const;
  /// Returns 0 or the I/O code of the failure.
  int32_t Close();

 private:
  std::unique_ptr<InputFileState> state_;
};

}  // namespace rwpm
