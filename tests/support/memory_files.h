// A file system in memory for the hours' lookup and readers (FileSystem): regular files of given
// bytes, other things (a directory, say) at given paths, and opens that fail with a given code.
// Once filled, the walk's threads may look and open in it at once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace rwpm::test {

class MemoryFiles final : public FileSystem {
 public:
  /// Puts a regular file holding `bytes` at `path`: another file than any put there before, which
  /// a file already open keeps reading, as on a disk.
  void Put(const std::string& path, std::string bytes);
  /// Puts something that is no regular file at `path`.
  void PutOther(const std::string& path);
  /// Lets every open of `path` fail with `code`.
  void FailOpen(const std::string& path, int32_t code);
  /// The bytes of the regular file at `path`.
  const std::string& Bytes(const std::string& path) const;

  /// The paths asked about by Look, in order, since the last call.
  std::vector<std::string> TakeLooks();
  /// How many times `path` was opened since it was first put.
  size_t Opens(const std::string& path) const;
  /// Whether Look keeps the paths for TakeLooks; it does unless told not to, which a long walk's
  /// tree is, so that its looks take no memory that a test counts.
  void KeepLooks(bool keep) { keep_looks_ = keep; }

  PathKind Look(const std::string& path) const override;
  int32_t Open(const std::string& path, std::unique_ptr<rwpm::ReadFile>& file) const override;

 private:
  struct Entry {
    PathKind kind = PathKind::kNone;
    std::shared_ptr<const std::string> bytes;
    FileIdentity identity;
    int32_t open_failure = 0;
    mutable size_t opens = 0;  // under opens_mutex_
  };
  std::map<std::string, Entry> entries_;
  uint64_t files_made_ = 0;
  bool keep_looks_ = true;
  mutable std::mutex looks_mutex_;
  mutable std::vector<std::string> looks_;
  mutable std::mutex opens_mutex_;
};

/// A member of a tar archive made in memory: a regular file.
struct PackedMember {
  std::string name;
  std::string bytes;
};

/// The bytes of a tar archive (ustar, as libarchive writes it) holding `members` in that order,
/// compressed with `filter`: "" for none, "gzip" or "bzip2".
std::string TarBytes(const std::vector<PackedMember>& members, const std::string& filter = "");

/// `bytes` compressed once, as a file of its own: `filter` "gzip" or "bzip2".
std::string Packed(const std::string& bytes, const std::string& filter);

}  // namespace rwpm::test
