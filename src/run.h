// The run from start to end: its phases in order inside the one failure handler.
#pragma once

#include "core/period.h"
#include "diagnostics.h"
#include "platform/regional.h"
#include "session/console.h"

namespace rwpm {

/// Where the run's answers come from, and what it writes.
struct RunMode {
  // From the options, not typed: a result folder that can't be written fails the run before the
  // walk. In the dialogue it is only said then, and the run fails when it writes, as it always did.
  bool answers_given = false;
  StretchUnit each = StretchUnit::kWhole;  // a result for each of these stretches of the period
};

/// Holds the run's data: makes the sum grid, runs the dialogue, and hands what each phase makes
/// to the phases after it (the period and the paths, the walk's sums and counts). A failure ends
/// the run with its failure line, a lack of memory anywhere in it (the sum grid included) with
/// that of EOutOfMemory. What the console leaves unsaid goes to `diag`: the file a failure
/// concerns, the hours missing, the lack of memory, the answer that failed the dialogue or that
/// it took without a word. Returns the process exit status: 0 after a normal run, 1 after a
/// failure, 2 after a run that wrote its result without averaging anything (not one hour of its
/// period found, or an end date before the start).
int Run(Console& con, Diagnostics& diag, const RegionalSettings& region, double now,
        const RunMode& mode = {});

/// The process's new-handler (std::set_new_handler), called when operator new finds no memory:
/// raises std::bad_alloc, which Run reports, where there is room to raise and report it; else
/// writes EOutOfMemory's failure line to standard output and its diagnostic to standard error as
/// they stand and ends the process with status 1.
void OnNoMemory();

}  // namespace rwpm
