// Adding an hour of RW kept as an ESRI ASCII grid (as the climate data center ships it for GIS
// users) into the sum grid.
//
// The text: a header of six lines, each a key and a value separated by blanks or tabs (the keys
// ncols, nrows, xllcorner or xllcenter, yllcorner or yllcenter, cellsize, NODATA_value in any
// letter case and order; values in any numeric spelling: -523462, -523462.0, -5.23462e5), then
// the rows of the grid, the northern row first, one line each, its 900 values separated by
// blanks. Line ends are LF or CR LF. The grid must be the product's: 900 x 900 cells of 1000 m
// whose south-west corner is that of product_grid (to half a metre), NODATA_value -1. A value is
// the hour's sum in 0.1 mm: -1 adds 0, as a flagged cell of a binary file does, and 0 to 65535
// add themselves.
//
// The text is the bulk of the work (a year of hours is 16 GB of it), so the rows are read
// straight from the block that the bytes come in, 16 bytes at a time (32 with AVX2) where they
// are single blanks between tokens of up to four digits or -1, and a value at a time through the
// plain reading's steps (ascii_text.h) everywhere else: at a row's ends and a block's, and
// wherever the text is other than that (tabs, runs of blanks, CR LF, larger values, anything
// wrong).
#pragma once

#include <cstddef>
#include <memory>

#include "core/byte_source.h"
#include "core/simd_loops.h"
#include "core/sum_grid.h"

namespace rwpm {

/// The block that an ASCII hour's bytes are read through, allocated once and reused.
class AsciiHourBuffer {
 public:
  static constexpr size_t kBytes = 64 * 1024;
  AsciiHourBuffer() : bytes_(new unsigned char[kBytes]) {}
  unsigned char* data() { return bytes_.get(); }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
};

/// Adds the cells of the ASCII grid that `in` holds into Summe, as it reads them. Raises
/// EInOutError: io_code::kAsciiGrid, with the reason in Grund, for a header that is not the
/// product's grid, a value that is no integer, below -1 or above 65535, a row of more or fewer
/// than 900 values, more or fewer than 900 rows, or anything but blanks and line ends after the
/// last row; io_code::kReadPastEnd when the bytes end within a line before the last value (the
/// cells before the cut have been added); the code of a failed read.
void AddAsciiHour(ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer);

/// AddAsciiHour with a given loop, which HasSimdLoop must have confirmed; for the tests, which
/// pin every loop to the plain reading (ascii_hour_plain.h), and the benchmarks.
void AddAsciiHourWith(SimdLoop loop, ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer);

}  // namespace rwpm
