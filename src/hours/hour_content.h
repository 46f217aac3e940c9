// Turning what an hour's file or archive member holds into the bytes of one RW file, by its
// content: plain, gzip or bzip2; or reading it as an HDF5 hour; or, for a name of an ESRI ASCII
// grid, its text (plain, gzip or bzip2 too).
#pragma once

#include <optional>
#include <string>

#include "core/ascii_hour.h"
#include "core/byte_source.h"
#include "core/hour_stamp.h"
#include "core/rw_file.h"
#include "core/sum_grid.h"
#include "hdf5/odim_hour.h"
#include "hours/hour_stores.h"
#include "platform/file_system.h"
#include "streams/content.h"

namespace rwpm {

/// The decompressors of a run's hours, made once and started on each hour that needs one.
struct HourReaders {
  /// HDF5 hours map their grids with `maps` (shared), or with a map of their own.
  explicit HourReaders(SharedGridMaps* maps = nullptr) : hdf5(maps) {}

  Decompressors decompressors;
  RwFileBuffer buffer;
  OdimHour hdf5;
  AsciiHourBuffer ascii;
};

/// Adds the RW file that `in` holds, plain or compressed once with gzip or bzip2, or the RW hour in
/// ODIM_H5 (told by its first bytes), into Summe. `stamp` is the hour that the name says, whose
/// end an HDF5 hour must state. For `kind` kAsciiGrid the bytes, inflated as above, are read as
/// the grid's text. Raises what AddRwFile, OdimHour::AddFrom and AddAsciiHour raise,
/// io_code::kDataError for damaged compressed data.
void AddHourContent(ByteSource& in, HourReaders& readers, SumGrid& Summe,
                    std::optional<HourStamp> stamp = std::nullopt,
                    HourKind kind = HourKind::kRwFile);

/// AddHourContent for the file at `path` of `files`; raises also the codes of its open and close
/// (FileSystem::Open), the code of an invalid name when the path holds a NUL byte.
void AddHourFile(const FileSystem& files, const std::string& path, HourReaders& readers,
                 SumGrid& Summe, std::optional<HourStamp> stamp = std::nullopt,
                 HourKind kind = HourKind::kRwFile);

}  // namespace rwpm
