// The files in a month's archive, in the order the archive holds them, the daily archives inside
// it opened on the way: a tar (plain, gzip or bzip2, told by content) whose members are hourly
// files or tars (plain or gzip) of hourly files. Deeper nesting is not looked into. Or the files
// of one daily archive of a month's plain tar, read from where it lies in the tar (MonthDays).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/byte_source.h"
#include "hours/month_days.h"
#include "platform/file_system.h"
#include "streams/content.h"
#include "streams/gzip_source.h"
#include "streams/limited_source.h"
#include "streams/peeked_source.h"
#include "streams/tar_reader.h"

namespace rwpm {

class ArchiveLeaves {
 public:
  /// `bzip2_room`: whether an archive compressed with bzip2 may be read (Decompressors).
  explicit ArchiveLeaves(bool bzip2_room = true) { archive_decompressors_.bzip2_room = bzip2_room; }
  ArchiveLeaves(const ArchiveLeaves&) = delete;
  ArchiveLeaves& operator=(const ArchiveLeaves&) = delete;

  /// Opens the archive's file at `path` of `files`; Start reads it. Raises the codes of the open
  /// (FileSystem::Open).
  void Open(const FileSystem& files, const std::string& path);
  /// Opens the month's plain tar at `path` of `files` for its daily archive `day` alone: Start
  /// reads that archive's bytes from their offset, as an archive of its own whose files Next
  /// gives as lying within `day`. Raises the codes of the open.
  void OpenDay(const FileSystem& files, const std::string& path, const DayMember& day);
  /// The identity of the file that Open opened, as it is now. Raises the code of a failed look.
  FileIdentity Identity() const;
  /// Starts reading that file from its first byte, before its first file, again after a
  /// reading: the same file, wherever its name leads by then. Raises io_code::kFileCorrupt when it
  /// is no tar archive, kDataError for damaged compressed data, the code of a failed read.
  void Start();

  /// Moves to the next file: its name, and the name of the daily archive it lies in within the
  /// month's ("" for a file of the month's archive itself). False at the end. Raises what
  /// TarReader::Next fails with.
  bool Next(std::string& name, std::string& within);

  /// The bytes of the current file, from its first one.
  ByteSource& File() { return *file_; }

  /// Reads the compressed streams still open (a daily archive's, the month's) to their ends, so
  /// that their checks are made; Start must begin again before Next. Raises io_code::kDataError
  /// when one of them is damaged or cut short, or the code of a failed read.
  void ReadToEnd();

 private:
  // Opens a daily archive on the member that member_peek_ has peeked at, if it is one.
  bool OpenDaily();
  // Reads `stream` to its end, if there is one, and forgets it.
  static void Drain(ByteSource*& stream);

  std::unique_ptr<ReadFile> archive_file_;
  std::optional<DayMember> day_;  // the daily archive read alone, for OpenDay
  LimitedSource day_bytes_;
  PeekedSource archive_peek_;
  Decompressors archive_decompressors_;
  TarReader month_;
  ByteSource* month_stream_ = nullptr;  // the decompressor under month_, for a compressed archive

  PeekedSource member_peek_;
  GzipSource daily_gzip_;
  TarReader daily_;
  ByteSource* daily_stream_ = nullptr;  // the decompressor under daily_, for a gzipped one
  bool in_daily_ = false;
  std::string daily_name_;

  ByteSource* file_ = nullptr;
};

}  // namespace rwpm
