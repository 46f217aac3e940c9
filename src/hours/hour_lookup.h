// Finding the file of an hour among the forms in which RW files are kept, and reading it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sum_grid.h"
#include "hours/hour_content.h"
#include "hours/month_archive.h"
#include "hours/seen_archives.h"

namespace rwpm {

/// Where the hours of one day lie: the archive root as typed, the year's text (no leading zeros)
/// and the month's (two digits).
struct HourPlace {
  const std::string& Pfad;
  const std::string& s_Jahr;
  const std::string& s_Monat;
};

/// The folder of the day's month: Pfad + year + separator + month + separator, the separator the
/// file system's own.
std::string MonthFolder(const HourPlace& place);

/// The file that counts for an hour.
struct FoundHour {
  std::string line;                 // what was read, as the walk prints it
  std::string path;                 // a file to open, or nothing for a member of `archive`
  MonthArchive* archive = nullptr;  // the month's archive that holds it
  int32_t failure = 0;              // the I/O code of a damaged archive met while looking
  std::string end = {};             // the end of the hour that the name says, YYYYMMDDhhmm
};

/// Where an hour's file is kept, as far as the names that exist tell before anything is read.
enum class HourStore {
  kNone,          // no file of the hour
  kPlainFile,     // a file of the hour's name in the month's folder or in Pfad
  kGzipFile,      // a file of its own named .gz
  kBzip2File,     // ... named .bz2
  kHdf5File,      // ... named .hdf5
  kMonthArchive,  // the month's archive
  kDayArchive,    // the daily archive of HDF5 hours
};

/// Where an hour's file is kept, and whether it goes by the climatology's name, whose files hold
/// its larger grid.
struct HourProbe {
  HourStore store = HourStore::kNone;
  bool radklim = false;
};

/// The store of the first that exists of the places that HourLookup::Find looks in for `name`,
/// in its order, told by names alone: an archive counts whatever it holds, a file's suffix
/// whatever the file holds.
HourProbe ProbeStore(const HourPlace& place, const std::string& name);

class HourLookup {
 public:
  /// The HDF5 hours' map between the grids comes from `maps`, shared, or is the lookup's own;
  /// the archives are held to the files that `seen` knows (shared by every lookup of a run), or
  /// to those the lookup first opened itself.
  explicit HourLookup(SharedGridMaps* maps = nullptr, SeenArchives* seen = nullptr)
      : readers_(maps), seen_(seen != nullptr ? *seen : own_seen_) {}
  HourLookup(const HourLookup&) = delete;
  HourLookup& operator=(const HourLookup&) = delete;

  /// The first that exists of:
  ///  1. the file `name` in the month's folder;
  ///  2. `name` + ".gz", then + ".bz2", there;
  ///  3. a file `name`, + ".gz" or + ".bz2" in the month's archive, the first of them in the
  ///     archive's order: <Pfad><year>/RW<year><MM>.tar.gz, .tar, then RW-<year><MM>.tar.gz,
  ///     .tar (as the year 2005 is named);
  ///  4. `name`, + ".gz", + ".bz2" in Pfad itself (a flat folder, as recent data comes);
  ///  5. 1 to 4 for the climatology's name of the hour, raa01-rw2017.002_10000-<the rest of
  ///     `name` after "raa01-rw_10000-">, and its month's archive
  ///     <Pfad><year>/RW2017.002_<year><MM>.tar.gz, then .tar;
  ///  6. the HDF5 hours: `name` + ".hdf5" in the month's folder, then in Pfad; then a member
  ///     `name` + ".hdf5" of the data center's daily archive RW-hdf5-<YYMMDD>.tar.gz (the day of
  ///     the name) in the month's folder, then in Pfad.
  /// Only regular files count. Nothing when none exists. An archive found damaged while looking
  /// gives the hour its member's line and the failure, which Add raises.
  std::optional<FoundHour> Find(const HourPlace& place, const std::string& name);

  /// Adds the hour that Find gave into Summe. Raises what AddHourFile raises, or the failure
  /// that Find met, naming the hour's file or its archive.
  void Add(const FoundHour& hour, SumGrid& Summe);

  /// Reads the archives it holds to their ends and closes them, so that the hours added from an
  /// archive count only once its compressed streams are checked; an archive that it drops on the
  /// way is read to its end before. Raises io_code::kDataError for a damaged or cut stream, or the
  /// code of a failed read.
  void CloseArchives();

 private:
  std::optional<FoundHour> FindInFolder(const std::string& folder, const std::string& name) const;
  // 1 to 4 for one naming of the hour's binary files.
  std::optional<FoundHour> FindBinary(const HourPlace& place, const std::string& name,
                                      const std::vector<std::string>& archives);
  std::optional<FoundHour> FindInArchives(const HourPlace& place, const std::string& name,
                                          const std::vector<std::string>& archives);
  std::optional<FoundHour> FindHdf5(const HourPlace& place, const std::string& name);
  // The first of `members` in the archive at `path`, if the archive is there.
  std::optional<FoundHour> FindInArchive(const std::string& path,
                                         const std::vector<std::string>& members);
  MonthArchive& Archive(const std::string& path);
  // Closes the daily archives but those at `day_archives`.
  void DropOtherDays(const std::vector<std::string>& day_archives);

  HourReaders readers_;
  SeenArchives own_seen_;
  SeenArchives& seen_;
  // The archives of the month being walked, the last four used; those of earlier months are
  // closed.
  std::string archives_month_;
  std::vector<std::unique_ptr<MonthArchive>> archives_;
};

}  // namespace rwpm
