// The loops that add an HDF5 hour's words into the sum grid: every word scaled to 0.1 mm, the
// largest checked to fit the 16-bit counters, and added either through the map cell by cell or
// band by band of rows as the hour's one deflated chunk is inflated. The scans and the bands'
// adding run on the loop given (core/simd_loops.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/simd_loops.h"
#include "core/sum_grid.h"
#include "hdf5/grid_map.h"
#include "hdf5/odim_checks.h"

namespace rwpm::hdf5 {

/// At least the most that a stored word of the `count` at `words` adds, in 0.1 mm: the largest
/// word that counts, scaled (the scaling grows with the word).
uint32_t MostAdded(SimdLoop loop, const OdimScaling& s, const uint16_t* words, size_t count);

/// True when a pass adding at most `most` keeps to the 16-bit counters; a larger value is not
/// RW as this reader adds it.
constexpr bool Fits(uint32_t most) { return most <= UINT16_MAX; }

/// Fails the hour with io_code::kHdf5NotRw unless Fits(most).
void RequireFits(uint32_t most);

/// One pass of Summe: every product cell adds the value of the word at `words[map[cell]]` (the
/// file's cell that contains its centre: GridMap::Cells), `most` at least the largest of them.
void AddThroughMap(const OdimScaling& s, const uint32_t* map, const uint16_t* words,
                   uint16_t most, SumGrid& Summe);

/// The hour's one deflated chunk inflated band by band of rows into `band`, and each band, once
/// its largest value is known to fit, added into one pass of Summe as `spans` map it; the pass is
/// begun with `guess` for its bound and raised as the bands tell. Returns at least the largest
/// value that the hour adds; fails with io_code::kHdf5Damaged as Inflate would, and then with
/// io_code::kHdf5NotRw unless that fits (RequireFits), as the hour's words would.
uint32_t InflateAndAdd(SimdLoop loop, const std::vector<unsigned char>& chunk,
                       const OdimGrid& grid, const OdimScaling& s,
                       const std::vector<GridSpan>& spans, std::vector<uint16_t>& band,
                       SumGrid& Summe, uint16_t guess);

}  // namespace rwpm::hdf5
