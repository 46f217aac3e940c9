// Finding the file of an hour among the forms in which RW files are kept, and reading it.
#pragma once

#include <optional>
#include <string>

#include "hours/hour_content.h"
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

/// The file that counts for an hour, as the walk names it on its line.
struct FoundHour {
  std::string line;  // the path read, as the walk prints it
  std::string path;  // the file to open
};

class HourLookup {
 public:
  /// The first that exists of: the file `name` in the month's folder, then `name` + ".gz" and
  /// + ".bz2" there, then `name`, + ".gz" and + ".bz2" in Pfad itself (a flat folder, as recent
  /// data comes). Only regular files count; a form that this build can't read is not looked for.
  /// Nothing when none exists.
  std::optional<FoundHour> Find(const HourPlace& place, const std::string& name);

  /// Adds the hour that Find gave into Summe. Raises what AddHourFile raises.
  void Add(const FoundHour& hour, SumGrid& Summe);

 private:
  std::optional<FoundHour> FindInFolder(const std::string& folder, const std::string& name) const;

  HourReaders readers_;
};

}  // namespace rwpm
