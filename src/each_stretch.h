// A run that writes a result for each calendar stretch of its period (a day, a month, a year),
// in one walk over the period.
#pragma once

#include "core/sum_grid.h"
#include "diagnostics.h"
#include "dialogue.h"
#include "platform/file_system.h"
#include "session/console.h"

namespace rwpm {

/// Walks the period of `request` under request.Pfad of `files` and writes, for each stretch of
/// request.each, the result that a run over that stretch alone writes into request.ZielPfad.
/// Returns the exit status; raises the failure that ends the run.
int RunEachStretch(const RunRequest& request, SumGrid& Summe, Console& con, Diagnostics& diag,
                   const FileSystem& files);

}  // namespace rwpm
