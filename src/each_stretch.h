// A run that writes a result for each calendar stretch of its period (a day, a month, a year),
// in one walk over the period.
#pragma once

#include "core/sum_grid.h"
#include "diagnostics.h"
#include "dialogue.h"
#include "platform/file_system.h"
#include "session/console.h"

namespace rwpm {

/// The first stretch of `unit` of `period`, cut at its end: the period of the first result a run
/// writes (the period itself for StretchUnit::kWhole or a period of no days).
Period FirstStretch(const Period& period, StretchUnit unit);

/// Walks the period of `request` under request.Pfad of `files` once (RunWalk, with `workers`) and
/// writes, for each stretch of request.each (the first and last cut at the period's start and
/// end), the result that a run over that stretch alone writes into request.ZielPfad, with what
/// ReportHours says of its hours, each line naming the result. A result is announced and
/// written after the stretch's last hour line, and put under its name once the archives its
/// hours came from are checked, which for the days of a month's archive is at the month's end.
/// Returns the exit status: 2 when not one hour of the period was found, else 0. Raises the
/// failure that ends the run; the results put under their names before it stay, the others are
/// not written.
int RunEachStretch(const RunRequest& request, SumGrid& Summe, Console& con, Diagnostics& diag,
                   const FileSystem& files, int workers = 0);

}  // namespace rwpm
