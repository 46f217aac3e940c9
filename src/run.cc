#include "run.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "core/failure.h"
#include "core/sum_grid.h"
#include "dialogue.h"
#include "each_stretch.h"
#include "platform/input_file.h"
#include "platform/paths.h"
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
void ReportFailure(const Exception& failure, const DialogueLog& log, Diagnostics& diag) {
  if (dynamic_cast<const EOutOfMemory*>(&failure) == nullptr) {
    if (log.done) {
      ReportFailedFile(failure, diag);
    } else {
      ReportFailedAnswer(failure, log, diag);
    }
    return;
  }
  try {
    diag.Line(kNoMemoryLine + Diagnostics::kPrefix.size());
  } catch (const std::bad_alloc&) {
    StdError::WriteLineUnconverted(kNoMemoryLine);
  }
}

// The folder a path names its file in: up to its last separator, "" for the current one.
std::string FolderOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsDirectorySeparator(path[i - 1])) return path.substr(0, i);
  }
  return "";
}

// Before the walk, where the result goes. Given as options, a place that can't be written fails
// at once, as the write would at the end. In the dialogue the run goes on as it always did, and
// only a missing folder is said: a test that writes nothing, which no fault of the write can meet.
void CheckResultFolder(const RunRequest& request, const RunMode& mode, Diagnostics& diag) {
  const Period first = FirstStretch(request.period, mode.each);
  if (mode.answers_given) {
    CheckResultPlace(first, request.ZielPfad);
    return;
  }
  const std::string NameDatei =
      request.ZielPfad + ResultFileName(first.datumZeitstart, first.datumZeitende);
  const std::string folder = FolderOf(NameDatei);
  if (!folder.empty() && KindOfPath(folder) != PathKind::kOther) {
    ReportMissingResultFolder(NameDatei, diag);
  }
}

}  // namespace

int Run(Console& con, Diagnostics& diag, const RegionalSettings& region, double now,
        const RunMode& mode) {
  DialogueLog log;
  try {
    try {
      // Made here, inside the handler, before the dialogue: a machine without room for the sums
      // fails like any other, before it asks anything.
      SumGrid Summe;
      RunRequest request = RunDialogue(con, region, now, log);
      request.each = mode.each;
      ReportEndedInput(log, diag);
      CheckResultFolder(request, mode, diag);
      // The hours are read from the disk: the program's only tree of files.
      if (request.each != StretchUnit::kWhole) {
        return RunEachStretch(request, Summe, con, diag, DiskFiles());
      }
      const HourCounts hours = RunWalk(request.period, request.Pfad, Summe, con, DiskFiles());
      const WrittenResult written = WriteResult(Summe, request.period, request.ZielPfad, con);
      return ReportResult(request, hours, written, diag);
    } catch (const std::bad_alloc&) {
      // What was allocated is given back on the way here, so the report finds room again.
      throw EOutOfMemory();
    }
  } catch (const Exception& E) {
    // The status is 1 whether or not the line could be written: nothing else can report it.
    con.WriteFailureLine(E.ClassName(), E.Message);
    ReportFailure(E, log, diag);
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
