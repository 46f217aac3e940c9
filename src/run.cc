#include "run.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "core/failure.h"
#include "core/sum_grid.h"
#include "dialogue.h"
#include "platform/std_streams.h"
#include "raster_writer.h"
#include "walk/walk.h"

namespace rwpm {

namespace {

// ASCII, so that it reads the same in every code page and can be written without memory.
constexpr char kNoMemoryLine[] =
    "rw_period_mean: zu wenig Arbeitsspeicher; ein Lauf braucht bis zu 64 MB";
static_assert(std::string_view(kNoMemoryLine).substr(0, Diagnostics::kPrefix.size()) ==
              Diagnostics::kPrefix);

// After the failure line: what the console leaves unsaid of the failure.
void ReportFailure(const Exception& failure, Diagnostics& diag) {
  if (dynamic_cast<const EOutOfMemory*>(&failure) == nullptr) {
    ReportFailedFile(failure, diag);
    return;
  }
  try {
    diag.Line(kNoMemoryLine + Diagnostics::kPrefix.size());
  } catch (const std::bad_alloc&) {
    StdError::WriteLineUnconverted(kNoMemoryLine);
  }
}

}  // namespace

int Run(Console& con, Diagnostics& diag, const RegionalSettings& region, double now) {
  try {
    try {
      // Made here, inside the handler, before the dialogue: a machine without room for the sums
      // fails like any other, before it asks anything.
      SumGrid Summe;
      const RunRequest request = RunDialogue(con, region, now);
      // The hours are read from the disk: the program's only tree of files.
      const HourCounts hours = RunWalk(request.period, request.Pfad, Summe, con, DiskFiles());
      WriteResult(Summe, request.period, request.ZielPfad, con);
      return ReportHours(hours, request.Pfad, diag);
    } catch (const std::bad_alloc&) {
      // What was allocated is given back on the way here, so the report finds room again.
      throw EOutOfMemory();
    }
  } catch (const Exception& E) {
    // The status is 1 whether or not the line could be written: nothing else can report it.
    con.WriteFailureLine(E.ClassName(), E.Message);
    ReportFailure(E, diag);
    return 1;
  }
}

void OnNoMemory() {
  // A raised failure needs memory of its own (the exception object, the message, the line):
  // a few kilobytes, which the run's data gives back as the failure passes.
  constexpr size_t kRoomToReport = 4096;
  if (void* room = std::malloc(kRoomToReport)) {
    std::free(room);
    throw std::bad_alloc();
  }
  // Not even that, which happens when the process hardly started: the line needs no memory in
  // this form, as ASCII reads the same in every code page.
  for (const char* piece : {EOutOfMemory::kClassName, ": ", EOutOfMemory::kMessage, "\r\n"}) {
    StdStreams::WriteUnconverted(piece);
  }
  StdError::WriteLineUnconverted(kNoMemoryLine);
  std::_Exit(1);
}

}  // namespace rwpm
