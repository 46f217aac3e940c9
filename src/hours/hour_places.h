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
//  5. the ESRI ASCII grid `ascii` = RW_<YYYYMMDD>-<hhmm>.asc (the day, hour and minute of
//     `name`) in the month's folder; then a member `ascii` of the daily archive RW-<YYYYMMDD>
//     .tar.gz there; then a member `ascii` of that daily archive inside the month's plain tar
//     <Pfad><s_Jahr>/RW-<s_Jahr><s_Monat>.tar; then `ascii` and the daily archive in Pfad;
//  6. the HDF5 hours: `name` + ".hdf5" in the month's folder, then in Pfad; then a member `name` +
//     ".hdf5" of the data center's daily archive RW-hdf5-<YYMMDD>.tar.gz (the day of the name) in
//     the month's folder, then in Pfad; then of RW-hdf5-<YYYYMMDD>.tar.gz in Pfad (as the recent
//     folder names them since 2026).
// RW-<s_Jahr><s_Monat>.tar is both the binary hours' month archive of 2005 (2.) and the ASCII
// grids' (5.). When it is a plain tar of nothing but daily archives RW-<YYYYMMDD>.tar.gz
// (MonthDays), an hour's names, binary or ASCII, are looked for in its day's archive alone, which
// is read from where it lies in the tar.
// `name` is `DateiName_1` + `s_Stunde` + the minute + "-dwd---bin", `DateiName_1` the day's stem
// "raa01-rw_10000-" + the year from its text's 3rd digit (none below 100) + `s_Monat` + `s_Tag`.
// Only regular files count; an archive counts when it holds one of the names, a file whatever it
// holds (an .asc name is read as an ASCII grid, every other as an RW or HDF5 file). Every name,
// folder and line is made here from the day and hour as numbers.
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

/// The name of the ESRI ASCII grid of the hour `stamp`: "RW_20160601-0745.asc".
std::string AsciiFileName(const HourStamp& stamp);

/// The name of the daily archive of the ASCII grids of `day`, alone or in the month's tar:
/// "RW-20160601.tar.gz".
std::string DayArchiveName(const PeriodDay& day);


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

/// True for the path of a daily archive: of HDF5 hours (RW-hdf5-...), or RW-<YYYYMMDD>.tar.gz of
/// ASCII grids (a month's archive is RW<year><MM>... or RW-<year><MM>...).
bool IsDayArchive(const std::string& path);

/// One place where the file of an hour may be.
struct PlaceOfHour {
  HourStore store = HourStore::kNone;
  bool radklim = false;              // the climatology's name, whose files hold its larger grid
  HourKind kind = HourKind::kRwFile;  // what the name says the file holds
  std::string path;                  // the file, or the archive
  std::vector<std::string> members;  // for an archive: the names the hour's file has in it
  std::string day_member;            // for a month's plain tar of daily archives (MonthDays):
                                     // the day's, where its hours' names are looked for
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
  std::string name_, radklim_name_, ascii_name_;  // of the minute's file
  std::string day_digits_;           // of the daily archive's name
  PlaceOfHour current_;
};

}  // namespace rwpm
