// The run from start to end: its phases in order inside the one failure handler.
#pragma once

#include "console.h"
#include "platform/regional.h"
#include "run_data.h"

namespace rwpm {

/// Runs the dialogue and the phases after it; a failure ends the run with its failure line.
/// Returns the process exit status: 0 after a normal run, 1 after a failure.
int Run(RunData& run, Console& con, const RegionalSettings& region, double now);

}  // namespace rwpm
