// What the hours' lookup and readers ask of the file system: what a path names, and a file open
// for reading as a byte source. The program asks the machine's own (DiskFiles); tests put a tree
// in memory in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "platform/input_file.h"

namespace rwpm {

/// A file open for reading, from its first byte on.
class ReadFile : public ByteSource {
 public:
  /// Goes back to the first byte of the file that was opened, whatever its name leads to now.
  /// Returns 0 or the I/O code of the failure.
  virtual int32_t Rewind() = 0;
  /// Goes to byte `offset` of that file (InputFile::SeekTo). Returns 0 or the I/O code of the
  /// failure.
  virtual int32_t SeekTo(uint64_t offset) = 0;
  /// The identity of the open file as it is now, which tells it from another file put under its
  /// name and from itself rewritten (SeenArchives). Returns 0 or the I/O code of the failure.
  virtual int32_t Identify(FileIdentity& identity) const = 0;
  /// Returns 0 or the I/O code of the failure.
  virtual int32_t Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// What `path` names, links followed (KindOfPath). Never fails.
  virtual PathKind Look(const std::string& path) const = 0;
  /// Opens `path` to be read once, in order (the readers' rewinds aside). Returns 0 or the codes
  /// of InputFile::Open: io_code::kFileNotFound, kPathNotFound, kAccessDenied for what is no
  /// regular file, the code of an invalid name for a path holding a NUL byte.
  virtual int32_t Open(const std::string& path, std::unique_ptr<ReadFile>& file) const = 0;
};

/// The machine's file system: KindOfPath and InputFile, nothing in between.
const FileSystem& DiskFiles();

}  // namespace rwpm
