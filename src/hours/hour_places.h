// The names of an hour's files and of the archives that may hold them, the lines the walk prints
// for what it read, and the places an hour is looked for, in the order that decides which counts.
//
// An hour's file is stamped at minute 50, or else at minute 45; for each minute the first of
// these that exists counts:
//  1. the file `name` in the month's folder <Pfad><s_Jahr>/<s_Monat>/, then `name` + ".gz", then
//     + ".bz2" there;
//  2. a file `name`, + ".gz" or + ".bz2" in the month's archive, the first of them in the
//     archive's order: <Pfad><s_Jahr>/RW<s_Jahr><s_Monat>.tar.gz, .tar, then RW-<s_Jahr><s_Monat>
//     .tar.gz, .tar (as the year 2005 is named);
//  3. `name`, + ".gz", + ".bz2" in Pfad itself (a flat folder, as recent data comes);
//  4. 1 to 3 for the climatology's name of the hour, raa01-rw2017.002_10000-<the rest of `name`
//     after "raa01-rw_10000-">, its month's archive <Pfad><s_Jahr>/RW2017.002_<s_Jahr><s_Monat>
//     .tar.gz, then .tar;
//  5. the HDF5 hours: `name` + ".hdf5" in the month's folder, then in Pfad; then a member `name` +
//     ".hdf5" of the data center's daily archive RW-hdf5-<YYMMDD>.tar.gz (the day of the name) in
//     the month's folder, then in Pfad.
// `name` is `DateiName_1` + `s_Stunde` + the minute + "-dwd---bin", `DateiName_1` the day's stem
// "raa01-rw_10000-" + the year from its text's 3rd digit (none below 100) + `s_Monat` + `s_Tag`.
// Only regular files count; an archive counts when it holds one of the names, a file whatever it
// holds. Every name, folder and line is made here from the day and hour as numbers.
#pragma once

#include <string>
#include <vector>

#include "core/hour_stamp.h"
#include "hours/hour_stores.h"

namespace rwpm {

/// Where the hours of one day lie: under the archive root as typed, by the day.
struct HourPlace {
  const std::string& Pfad;
  PeriodDay day;
};

/// The name of the RW file of the hour `stamp`: "raa01-rw_10000-1606010745-dwd---bin" for
/// 1 June 2016, hour 7, minute 45.
std::string RwFileName(const HourStamp& stamp);


/// The folder of the day's month: Pfad + year + separator + month + separator, the separator the
/// file system's own.
std::string MonthFolder(const HourPlace& place);

/// What the walk prints after "Fehler in: " for an hour without a file: the minute-45 file's path
/// in the month's folder.
std::string MissingPath(const HourPlace& place, int i_Stunde);

/// The line of the file `member` of the archive at `archive`, in GDAL's form:
/// /vsitar/<archive>/<member>, or for a file of the daily archive `within` inside it
/// /vsitar/{/vsitar/<archive>/<within>}/<member>; `within` is "" for a file of `archive` itself.
/// `within` and `member` come from the archive's content: their control characters (below 0x20,
/// and 0x7f) show as "?"; `archive`, a path as typed, stays as it is.
std::string ArchiveLine(const std::string& archive, const std::string& within,
                        const std::string& member);

/// True for the path of a daily archive of HDF5 hours (a month's archive is RW<year><MM>...).
bool IsDayArchive(const std::string& path);

/// One place where the file of an hour may be.
struct PlaceOfHour {
  HourStore store = HourStore::kNone;
  bool radklim = false;              // the climatology's name, whose files hold its larger grid
  std::string path;                  // the file, or the archive
  std::vector<std::string> members;  // for an archive: the names the hour's file has in it
  HourStamp stamp;                   // the hour the name says
};

/// The places of hour `i_Stunde` of a day, one after the other in the order of this file's
/// head: those of minute 50, then those of minute 45.
class HourPlaces {
 public:
  HourPlaces(const HourPlace& place, int i_Stunde) : place_(place), i_Stunde_(i_Stunde) {}

  /// Moves to the next place; false after the last.
  bool Next();
  /// The place that Next moved to.
  const PlaceOfHour& operator*() const { return current_; }
  const PlaceOfHour* operator->() const { return &current_; }

 private:
  HourPlace place_;
  int i_Stunde_;
  size_t minute_ = 0;
  size_t form_ = 0;                  // the next form of the minute's
  std::string name_, radklim_name_;  // of the minute's file
  std::string day_digits_;           // of the daily archive's name
  PlaceOfHour current_;
};

}  // namespace rwpm
