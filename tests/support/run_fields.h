// A run's values under the names the run gives them, for the tests of its phases: a test sets
// the fields that a phase takes, calls the phase through the functions here, which hand it the
// pieces it takes, and reads what the phase made. A test's unqualified call with a RunFields finds
// these by its type.
#pragma once

#include <cstdint>
#include <string>

#include "core/period.h"
#include "core/sum_grid.h"
#include "platform/regional.h"
#include "session/console.h"
#include "walk/walk.h"

namespace rwpm::test {

struct RunFields {
  double datumZeitstart = 0;
  double datumZeitende = 0;
  int32_t AnzahlTage = 0;
  std::string Pfad;
  std::string ZielPfad;
  SumGrid Summe;
  HourCounts hours;  // what the last walk counted

  Period period() const { return {datumZeitstart, datumZeitende, AnzahlTage}; }
};

/// The dialogue, its period and paths into `run`'s fields.
void RunDialogue(RunFields& run, Console& con, const RegionalSettings& region, double now);
/// The walk of `run`'s period under run.Pfad in `files` into run.Summe, its counts into run.hours.
void RunWalk(RunFields& run, Console& con, const FileSystem& files, int workers = 0);
/// The same over the disk.
void RunWalk(RunFields& run, Console& con, int workers = 0);
/// The result of run.Summe for `run`'s period, written into run.ZielPfad.
void WriteResult(const RunFields& run, Console& con);

}  // namespace rwpm::test
