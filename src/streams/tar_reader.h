// The members of a tar archive (libarchive's reader of every tar dialect), read from a stream of
// the archive's bytes without ever writing anything to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_source.h"

struct archive;

namespace rwpm {

class TarReader final : public ByteSource {
 public:
  TarReader();
  ~TarReader() override;
  TarReader(const TarReader&) = delete;
  TarReader& operator=(const TarReader&) = delete;

  /// What libarchive is handed per call: an inflater fills it in one go. Every thread walking
  /// archives holds one; 64 KB read a year of monthly archives as fast as 256 KB did.
  static constexpr size_t kBlockBytes = 64 * 1024;

  /// Starts reading the archive whose bytes `in` gives, from its first one. Returns 0,
  /// io_code::kOutOfMemory, io_code::kFileCorrupt when they are no tar archive, or the code of a
  /// failed read of `in`.
  int32_t Start(ByteSource& in);
  /// Ends the reading; Start may begin another.
  void Close();

  /// Moves to the next member that is a regular file with a usable name (links, devices,
  /// directories and names that begin with "/" or hold a ".." step are passed over) and gives its
  /// name, or "" at the end of the archive (a usable name is never empty). Returns 0,
  /// io_code::kFileCorrupt for a damaged archive or one cut short, io_code::kOutOfMemory when
  /// libarchive found no memory for a header, or the code of a failed read of `in`.
  int32_t Next(std::string& name);

  /// The bytes of the current member, from its first one; an archive that ends within them fails
  /// with io_code::kFileCorrupt, a failed read of `in` with its code.
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override;

 private:
  friend struct TarCallbacks;
  /// The next block of the archive's bytes for libarchive: their count, 0 at the end, or -1 when
  /// the read of `in` failed (its code kept in in_code_).
  long long FillBlock(const void** buffer);
  int32_t Failure() const;

  struct archive* archive_ = nullptr;
  ByteSource* in_ = nullptr;
  std::unique_ptr<unsigned char[]> block_;  // kBlockBytes (64 KB), not zeroed: pages taken as used
  int32_t in_code_ = 0;  // the code of a failed read of `in`, which libarchive knows only as -1
};

/// True for a member's name that may be used: not empty, not beginning with "/", no ".." step.
bool UsableMemberName(const std::string& name);

}  // namespace rwpm
