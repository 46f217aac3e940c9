#include "run.h"

#include "dialogue.h"
#include "failure.h"
#include "raster_writer.h"
#include "walk.h"

namespace rwpm {

int Run(RunData& run, Console& con, const RegionalSettings& region, double now) {
  try {
    RunDialogue(run, con, region, now);
    RunWalk(run, con);
    WriteResult(run, con);
  } catch (const Exception& E) {
    // The status is 1 whether or not the line could be written: nothing else can report it.
    con.WriteFailureLine(E.ClassName(), E.Message);
    return 1;
  }
  return 0;
}

}  // namespace rwpm
