/*
 * Passes values between RunFields and the program's phases: the dialogue's answers fill the period
 * and paths, the walk takes those and fills Summe and hours, and the result is written from Summe,
 * the period and ZielPfad.
 */
#include "support/run_fields.h"

#include "dialogue.h"
#include "raster_writer.h"

namespace rwpm::test {

void RunDialogue(RunFields& run, Console& con, const RegionalSettings& region, double now) {
  const RunRequest request = rwpm::RunDialogue(con, region, now);
  run.datumZeitstart = request.period.datumZeitstart;
  run.datumZeitende = request.period.datumZeitende;
  run.AnzahlTage = request.period.AnzahlTage;
  run.Pfad = request.Pfad;
  run.ZielPfad = request.ZielPfad;
}

void RunWalk(RunFields& run, Console& con, const FileSystem& files, int workers) {
  // If the walk throws, the assignment never happens and run.hours keeps its earlier counts.
  run.hours = rwpm::RunWalk(run.period(), run.Pfad, run.Summe, con, files, workers);
}

void RunWalk(RunFields& run, Console& con, int workers) {
  RunWalk(run, con, DiskFiles(), workers);
}

void WriteResult(const RunFields& run, Console& con) {
  rwpm::WriteResult(run.Summe, run.period(), run.ZielPfad, con);
}

}  // namespace rwpm::test
