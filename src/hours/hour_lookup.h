// Finding the file of an hour among the forms in which RW files are kept, and reading it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sum_grid.h"
#include "hours/hour_content.h"
#include "hours/hour_places.h"
#include "hours/month_archive.h"
#include "hours/seen_archives.h"
#include "platform/file_system.h"

namespace rwpm {

/// The file that counts for an hour.
struct FoundHour {
  std::string line;                 // what was read, as the walk prints it
  std::string path;                 // a file to open, or nothing for a member of `archive`
  MonthArchive* archive = nullptr;  // the month's archive that holds it
  int32_t failure = 0;              // the I/O code of a damaged archive met while looking
  HourStamp stamp = {};             // the hour that the name says
  HourKind kind = HourKind::kRwFile;  // what the name says it holds
};

/// The store of the first place of hour `i_Stunde` (HourPlaces) that is a regular file of
/// `files`, told by names alone: an archive counts whatever it holds, a file's suffix whatever
/// the file holds; but a month's plain tar of daily archives (MonthDays, read through `seen`, or
/// an own SeenArchives) counts as kDaysOfMonth when it holds the day's archive, and not at all
/// when it does not.
HourProbe ProbeStore(const FileSystem& files, const HourPlace& place, int i_Stunde,
                     SeenArchives* seen = nullptr);

/// What a lookup's readers have room for beyond the figure of the stores they read: bzip2 takes
/// libbz2's block table (up to 3.5 MB) for an hour or an archive compressed with it. Without
/// room, such a stream raises std::bad_alloc, as a lack of memory: the run's thread, which has
/// room for all, then walks the hour's segment itself.
struct LookupRoom {
  bool bzip2_hours = true;     // an hour's file or member compressed with bzip2
  bool bzip2_archives = true;  // an archive compressed with bzip2
};

class HourLookup {
 public:
  /// Every file is looked for and read in `files`. The HDF5 hours' map between the grids comes
  /// from `maps`, shared, or is the lookup's own; the archives are held to the files that `seen`
  /// knows (shared by every lookup of a run), or to those the lookup first opened itself.
  explicit HourLookup(const FileSystem& files, SharedGridMaps* maps = nullptr,
                      SeenArchives* seen = nullptr, LookupRoom room = {})
      : readers_(maps),
        seen_(seen != nullptr ? *seen : own_seen_),
        files_(files),
        bzip2_archives_(room.bzip2_archives) {
    readers_.decompressors.bzip2_room = room.bzip2_hours;
  }
  HourLookup(const HourLookup&) = delete;
  HourLookup& operator=(const HourLookup&) = delete;

  /// The file of hour `i_Stunde`: the first place of HourPlaces that is a regular file, an
  /// archive counting only when it holds one of the hour's names. Nothing when none is. An
  /// archive found damaged while looking gives the hour its member's line and the failure, which
  /// Add raises.
  std::optional<FoundHour> Find(const HourPlace& place, int i_Stunde);

  /// Adds the hour that Find gave into Summe. Raises what AddHourFile raises, or the failure
  /// that Find met, naming the hour's file or its archive.
  void Add(const FoundHour& hour, SumGrid& Summe);

  /// Reads the archives it holds to their ends and closes them, so that the hours added from an
  /// archive count only once its compressed streams are checked; an archive that it drops on the
  /// way is read to its end before. Raises io_code::kDataError for a damaged or cut stream, or the
  /// code of a failed read, naming the archive.
  void CloseArchives();

  /// How many archives it has opened so far: a mark for ArchivesChecked.
  uint64_t ArchivesOpened() const { return opened_; }
  /// Whether the first `mark` archives that it opened are read to their ends and checked (or
  /// failed, which was raised): the hours it added before ArchivesOpened() gave `mark` count.
  bool ArchivesChecked(uint64_t mark) const;

 private:
  // The first of the place's members in its archive, if the archive is there.
  std::optional<FoundHour> FindInArchive(const PlaceOfHour& at);
  // The same in the daily archive of a month's plain tar of daily archives, read alone; in the
  // month's archive as FindInArchive when it is no such tar.
  std::optional<FoundHour> FindInDays(const PlaceOfHour& at);
  std::optional<FoundHour> FindIn(MonthArchive& archive, const PlaceOfHour& at);
  // The archive at `path`, or its daily archive `day` read alone, held open.
  MonthArchive& Archive(const std::string& path, const DayMember* day = nullptr);
  // Closes the archives of another month than that of `place`.
  void ToMonth(const HourPlace& place);
  // Closes the daily archives but those of `day_archives` (their keys, ArchiveKey).
  void DropOtherDays(const std::vector<std::string>& day_archives);

  struct HeldArchive {
    std::string key;  // the path, and for a daily archive read alone its name after a NUL
    bool daily;       // of one day
    std::unique_ptr<MonthArchive> archive;
    uint64_t number;  // how many were opened before it
  };

  HourReaders readers_;
  SeenArchives own_seen_;
  SeenArchives& seen_;
  const FileSystem& files_;
  const bool bzip2_archives_;
  // The archives of the month being walked, the last four used; those of earlier months are
  // closed.
  std::string archives_month_;
  std::vector<HeldArchive> archives_;
  uint64_t opened_ = 0;
};

}  // namespace rwpm
