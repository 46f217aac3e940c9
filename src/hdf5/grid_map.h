// Which cell of an HDF5 composite's grid each cell of the RW product grid takes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hdf5/polar_stereographic.h"

namespace rwpm {

/// An HDF5 composite's grid as its /where group describes it: `ysize` rows of `xsize` cells of
/// `xscale` x `yscale` metres in the projection `projdef`, the first row the northern one. The
/// projection's false origin is the centre of the first row's first cell, so that the centre of
/// row r, column c (from 0) lies at (c * xscale, -r * yscale); the outer corner of that cell is at
/// `ul_lon`, `ul_lat` (degrees), which checks it.
struct OdimGrid {
  std::string projdef;
  double xsize = 0, ysize = 0, xscale = 0, yscale = 0, ul_lon = 0, ul_lat = 0;

  bool operator==(const OdimGrid& o) const {
    return projdef == o.projdef && xsize == o.xsize && ysize == o.ysize && xscale == o.xscale &&
           yscale == o.yscale && ul_lon == o.ul_lon && ul_lat == o.ul_lat;
  }
};

/// The projection of the RW product grid (core/product_grid.h).
PolarStereographic ProductProjection();
/// The centre of column x, row y (both from 1, row 1 the southern one) of the product grid.
PlanePoint ProductCellCentre(int x, int y);

/// Product cells `cell` to `cell + count - 1` (in the order of the sum grid's pass counters) that
/// take the HDF5 cells `source` to `source + count - 1`, all of one row of that grid.
struct GridSpan {
  uint32_t cell = 0, source = 0, count = 0;
};

/// For every cell of the product grid, in the order of the sum grid's pass counters, the cell of
/// an HDF5 grid that contains its centre (nearest neighbour), as an index into that grid's values
/// row by row from the northern row; a centre outside that grid gets the index ysize * xsize, one
/// past the last cell.
class GridMap {
 public:
  /// Makes the map for `grid` unless it was made for it last. Raises EInOutError with
  /// io_code::kHdf5Grid when the projection is not one that ParseProjDef maps, the sizes are not
  /// whole positive numbers below 2^31 cells in all, or the corner is more than a tenth of a cell
  /// from where the grid puts it. A failed grid leaves no map. The rows are shared out among
  /// `threads` threads (those that can be started), which changes nothing of the map.
  void MakeFor(const OdimGrid& grid, int threads = 1);

  /// True when the map is the one for `grid`.
  bool MadeFor(const OdimGrid& grid) const { return made_for_ && *made_for_ == grid; }

  /// The map that MakeFor made last; empty before that.
  const std::vector<uint32_t>& Cells() const { return cells_; }

  /// The same map as runs of cells that take consecutive cells of one row of the HDF5 grid, in
  /// the order of their first source cell; the cells outside that grid are in none. A grid of
  /// about the product's cell size has a few runs a row (the real one 3,000 in all), so that an
  /// hour can be added as its rows are inflated. Empty when the map has more than kMostSpans
  /// runs: such a grid is added cell by cell from Cells().
  const std::vector<GridSpan>& Spans() const { return spans_; }
  static constexpr size_t kMostSpans = 1u << 17;

 private:
  std::optional<OdimGrid> made_for_;
  std::vector<uint32_t> cells_;
  std::vector<GridSpan> spans_;
};

/// The runs of `cells` (a map as GridMap::Cells gives it) for a grid of `columns` columns whose
/// index `outside` lies outside it, in the order of their first source cell; empty when there
/// are more than `most`.
std::vector<GridSpan> SpansOf(const std::vector<uint32_t>& cells, uint32_t columns,
                              uint32_t outside, size_t most);

/// The map that every reader of a run's HDF5 hours uses: made once, by the first reader that needs
/// it, on `threads` threads (the others wait for it: they need it too), and shared from then on.
class SharedGridMaps {
 public:
  explicit SharedGridMaps(int threads = 1) : threads_(threads) {}

  /// The map for `grid`, made unless the last one made is for it. Raises what GridMap::MakeFor
  /// raises.
  std::shared_ptr<const GridMap> For(const OdimGrid& grid);

 private:
  const int threads_;
  std::mutex mutex_;
  std::shared_ptr<const GridMap> last_;
};

}  // namespace rwpm
