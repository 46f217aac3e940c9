#include "each_stretch.h"

#include "raster_writer.h"
#include "walk/walk.h"

namespace rwpm {

// For now the whole period, as one stretch.
int RunEachStretch(const RunRequest& request, SumGrid& Summe, Console& con, Diagnostics& diag,
                   const FileSystem& files) {
  const HourCounts hours = RunWalk(request.period, request.Pfad, Summe, con, files);
  WriteResult(Summe, request.period, request.ZielPfad, con);
  return ReportHours(hours, request.Pfad, diag);
}

}  // namespace rwpm
