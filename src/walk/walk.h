// The walk over every hour of the period: each hour's RW file is looked up in the archive and
// added into the sum grid.
#pragma once

#include "core/run_data.h"
#include "session/console.h"

namespace rwpm {

/// Clears run.Summe and the counts of hours found and missing, then, for run.AnzahlTage days from run.datumZeitstart (none when below 1)
/// and the hours 0 to 23 of each, adds the hour's file stamped at minute 50, or else the one at
/// minute 45, as HourLookup finds it, after a line with what it read. The name of a file
///   raa01-rw_10000-<year from its 3rd digit><MM><DD><hh><minute>-dwd---bin
/// lies in <Pfad><year>/<MM>/, Pfad joined as typed, adding no separator of its own. An hour
/// without either file prints "Fehler in: " and the minute-45 path in that folder, and the walk
/// goes on. Each hour counts in run.Gefunden or run.Fehlend. Raises what HourLookup::Add raises
/// and EInOutError for a console that can't be written.
///
/// Days of plain files are walked on this thread. Compressed files, archives and HDF5 hours are
/// walked ahead on up to `workers` threads (0: as many as the process may run on; 1: none),
/// which changes nothing of the lines, their order, the cells added or the failure.
void RunWalk(RunData& run, Console& con, int workers = 0);

}  // namespace rwpm
