// The walk over every hour of the period: each hour's RW file is looked up in the archive and
// added into the sum grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/period.h"
#include "core/sum_grid.h"
#include "platform/file_system.h"
#include "session/console.h"

namespace rwpm {

/// The period's hours as the walk found them.
struct HourCounts {
  int64_t Gefunden = 0;  // hours of the period whose file was added
  int64_t Fehlend = 0;   // hours without a file
};

/// The results a walk writes for stretches of its period (StretchEnds), each told with the
/// counts of the walk's hours up to its end.
class StretchResults {
 public:
  /// As StretchEnds::EndsAt.
  virtual bool EndsAt(size_t hour) const = 0;
  /// As StretchEnds::Walked; `counts` of the hours of the period up to `hour`.
  virtual void Walked(size_t hour, SumGrid& Summe, const HourCounts& counts) = 0;
  /// As StretchEnds::Checked.
  virtual void Checked(size_t hour) = 0;

 protected:
  ~StretchResults() = default;
};

/// Clears Summe, then, for period.AnzahlTage days from period.datumZeitstart (none when below 1)
/// and the hours 0 to 23 of each, adds the hour's file under `Pfad` as HourLookup finds it in
/// `files` (its names and the order of its places: hours/hour_places.h) into Summe, after a line
/// with what it read. An hour without a file prints "Fehler in: " and the minute-45 path in its
/// month's folder (MissingPath), and the walk goes on. Returns how many hours were found and
/// missing. Raises what HourLookup::Add raises and EInOutError for a console that can't be
/// written.
///
/// Days of plain files are walked on this thread. Compressed files, archives and HDF5 hours are
/// walked ahead on up to `workers` threads (0: as many as the process may run on; 1: none),
/// which changes nothing of the lines, their order, the cells added or the failure.
///
/// With `results`, the end of each of its stretches is told there on this thread, after the
/// stretch's last line (Walked: Summe then holds what was added since the last end that it
/// cleared), and that its hours count once the archives they came from are read to their ends
/// and checked (Checked), which is at the latest at the end of the segment (WalkPlan) holding
/// its end. A month's archive is still read once for all the stretches in it.
HourCounts RunWalk(const Period& period, const std::string& Pfad, SumGrid& Summe, Console& con,
                   const FileSystem& files, int workers = 0, StretchResults* results = nullptr);

}  // namespace rwpm
