// The result raster: every cell's total divided by the number of days, as an ESRI ASCII grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/period.h"
#include "core/product_grid.h"
#include "core/sum_grid.h"
#include "platform/output_file.h"
#include "session/console.h"

namespace rwpm {

/// "Mittel_<start>_<end>.asc", each date as year (no leading zeros), month and day (two digits
/// each), from the calendar dates of the two day values.
std::string ResultFileName(double datumZeitstart, double datumZeitende);

/// The grid's content in the result file's format, into `out` piece by piece. Raises EInvalidOp
/// at the first cell when `AnzahlTage` is 0; a negative count gives 0 in every cell. A piece is
/// at most kRasterChunk bytes; `write` returns 0 or an I/O code, which is raised as EInOutError.
constexpr size_t kRasterChunk = size_t{1} << 20;
using RasterSink = std::function<int32_t(const char* data, size_t size)>;
void FormatRaster(const SumGrid& Summe, int32_t AnzahlTage, const RasterSink& write);

/// The grid's coordinate system, as the result's .prj holds it.
using product_grid::kProjectionWkt;

/// Names the result file of `period` (`ZielPfad` followed directly by the name), announces it on
/// the console with "Ausgabe Mittel: ", and writes it atomically together with its coordinate
/// system, the same name with ".prj" for ".asc": older files of these names are replaced only by
/// a complete pair, and both get the result's permissions. Its cells are Summe's totals divided by
/// period.AnzahlTage (FormatRaster). Raises EInOutError with io_code::kPathNotFound for a name of
/// 260 bytes or more (before anything is touched) or a missing directory, with the system's code
/// for a file that cannot be created, written or flushed, and EInvalidOp for a period of 0 days;
/// none of these leaves a file behind or changes an older one. An EInOutError names the file it
/// concerns, the result's or the .prj's.
struct WrittenResult {
  std::string NameDatei;  // the result's path
  bool replaced = false;  // an older file of that name was there before
};
WrittenResult WriteResult(const SumGrid& Summe, const Period& period, const std::string& ZielPfad,
                          Console& con);

/// Judges the place of the result of `period` in `ZielPfad` as WriteResult does before it writes
/// (the name's length, the folder, the permissions of the result and of its .prj), without the
/// console line, and raises what WriteResult would raise for it; nothing is written and nothing
/// older is changed (a temporary file is made in the folder and removed again).
void CheckResultPlace(const Period& period, const std::string& ZielPfad);

/// A result written as WriteResult writes it, but not yet under its name: until Commit, an older
/// file of its name keeps its content, and destroying it leaves no file behind.
class PendingResult {
 public:
  /// The result's path, as announced.
  const std::string& NameDatei() const { return NameDatei_; }
  /// Puts the result and its .prj under their names together, as WriteResult does last, and
  /// says whether an older file of the result's name was there. Raises EInOutError naming the
  /// result, which leaves both as they were.
  WrittenResult Commit();

 private:
  friend std::unique_ptr<PendingResult> WriteUncommitted(const SumGrid&, const Period&,
                                                         const std::string&, Console&);
  explicit PendingResult(std::string NameDatei) : NameDatei_(std::move(NameDatei)) {}
  std::string NameDatei_;
  OutputFile fi_, prj_;
};

/// What WriteResult does up to the commit: the result announced and written, with its .prj,
/// under temporary names; raises as WriteResult.
std::unique_ptr<PendingResult> WriteUncommitted(const SumGrid& Summe, const Period& period,
                                                const std::string& ZielPfad, Console& con);

}  // namespace rwpm
