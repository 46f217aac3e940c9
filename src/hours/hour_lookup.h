// Finding the file of an hour among the forms in which RW files are kept, and reading it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hours/hour_content.h"
#include "hours/month_archive.h"
#include "sum_grid.h"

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

/// The store of the first that exists of the places that HourLookup::Find looks in for `name`,
/// in its order, told by names alone: an archive counts whatever it holds, a file's suffix
/// whatever the file holds.
HourStore ProbeStore(const HourPlace& place, const std::string& name);

class HourLookup {
 public:
  /// The HDF5 hours' map between the grids comes from `maps`, shared, or is the lookup's own.
  explicit HourLookup(SharedGridMaps* maps = nullptr) : readers_(maps) {}

  /// The first that exists of:
  ///  1. the file `name` in the month's folder;
  ///  2. `name` + ".gz", then + ".bz2", there;
  ///  3. a file `name`, + ".gz" or + ".bz2" in the month's archive, the first of them in the
  ///     archive's order: <Pfad><year>/RW<year><MM>.tar.gz, .tar, then RW-<year><MM>.tar.gz,
  ///     .tar (as the year 2005 is named);
  ///  4. `name`, + ".gz", + ".bz2" in Pfad itself (a flat folder, as recent data comes);
  ///  5. the HDF5 hours: `name` + ".hdf5" in the month's folder, then in Pfad; then a member
  ///     `name` + ".hdf5" of the data center's daily archive RW-hdf5-<YYMMDD>.tar.gz (the day of
  ///     the name) in the month's folder, then in Pfad.
  /// Only regular files count. Nothing when none exists. An archive found damaged while looking gives the hour its member's line and
  /// the failure, which Add raises.
  std::optional<FoundHour> Find(const HourPlace& place, const std::string& name);

  /// Adds the hour that Find gave into Summe. Raises what AddHourFile raises, or the failure
  /// that Find met.
  void Add(const FoundHour& hour, SumGrid& Summe);

 private:
  std::optional<FoundHour> FindInFolder(const std::string& folder, const std::string& name) const;
  std::optional<FoundHour> FindInArchives(const HourPlace& place, const std::string& name);
  std::optional<FoundHour> FindHdf5(const HourPlace& place, const std::string& name);
  // The first of `members` in the archive at `path`, if the archive is there.
  std::optional<FoundHour> FindInArchive(const std::string& path,
                                         const std::vector<std::string>& members);
  MonthArchive& Archive(const std::string& path);
  // Closes the daily archives but those at `day_archives`.
  void DropOtherDays(const std::vector<std::string>& day_archives);

  HourReaders readers_;
  // The archives of the month being walked, the last four used; those of earlier months are
  // closed.
  std::string archives_month_;
  std::vector<std::unique_ptr<MonthArchive>> archives_;
};

}  // namespace rwpm
