// A month's archive, read once from its start for all the hours of a period when its files come
// in the order of the hours, and read again from its start only for a file that lies behind:
// through the file first opened, so that an archive put in its place meanwhile is never read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/sum_grid.h"
#include "hours/archive_leaves.h"
#include "hours/hour_content.h"
#include "hours/hour_ordinals.h"
#include "hours/hour_places.h"
#include "hours/seen_archives.h"

namespace rwpm {

class MonthArchive {
 public:
  /// The archive at `path` of `files`, which must be the file that `seen` knows by that name;
  /// `bzip2_room` as ArchiveLeaves takes it.
  MonthArchive(const FileSystem& files, std::string path, SeenArchives& seen,
               bool bzip2_room = true)
      : path_(std::move(path)), seen_(seen), files_(files), leaves_(bzip2_room) {}
  /// The daily archive `day` alone of the month's plain tar at `path` (ArchiveLeaves::OpenDay),
  /// read as an archive of its own.
  MonthArchive(const FileSystem& files, std::string path, SeenArchives& seen, const DayMember& day,
               bool bzip2_room = true)
      : path_(std::move(path)), seen_(seen), files_(files), day_(day), leaves_(bzip2_room) {}
  const std::string& path() const { return path_; }
  /// The daily archive that it reads alone, or nothing.
  const std::optional<DayMember>& day() const { return day_; }

  /// Stops at the first file of the archive, in its order, whose name is one of `names`, and gives
  /// its line (ArchiveLine: of a file of the archive, or of one within a daily archive in it).
  /// Nothing when the archive holds none of them. For an hour's names as HourPlaces gives them
  /// the archive is then read to its end once, and where its hours' files lie is known from then
  /// on (HourOrdinals); for names of another form it is read from its start each time. Raises
  /// what ArchiveLeaves raises, and io_code::kFileCorrupt for a changed archive: one that is not
  /// the file `seen` knows by its name (another put there, or this one written since), or that
  /// lacks a file passed before on reading it again.
  std::optional<std::string> Find(const std::vector<std::string>& names);

  /// Adds the file that Find stopped at into Summe, as the hour `stamp` (AddHourContent). Raises
  /// what AddHourContent raises.
  void AddFound(HourReaders& readers, SumGrid& Summe,
                std::optional<HourStamp> stamp = std::nullopt,
                HourKind kind = HourKind::kRwFile);

  /// Reads what is open of the archive to its end (ArchiveLeaves::ReadToEnd), so that the hours
  /// added from it count only once its compressed streams are checked; a later Find reads it
  /// again from its start. Raises what ArchiveLeaves::ReadToEnd raises.
  void ReadToEnd();

 private:
  bool Advance();
  void MoveTo(uint64_t ordinal);
  std::optional<std::string> FindFromStart(const std::vector<std::string>& names);
  std::string Line() const;

  std::string path_;
  SeenArchives& seen_;
  const FileSystem& files_;
  std::optional<DayMember> day_;
  ArchiveLeaves leaves_;
  bool file_open_ = false;
  bool open_ = false;      // being read from its start on
  unsigned noting_ = 0;    // the kinds of names (HourOrdinals) noted since the reading's start
  unsigned complete_ = 0;  // the kinds read to the archive's end: each hour's file in ordinals_
  uint64_t next_ = 0;      // the ordinal of the file that Advance gives next
  bool at_unread_ = false; // the file at next_ - 1 is the current one, not read yet
  std::string name_, within_;  // the current file's
  HourOrdinals ordinals_;  // the first ordinal of each hour's name, as far as read
};

}  // namespace rwpm
