#include "hdf5/grid_map.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "core/failure.h"
#include "core/product_grid.h"
#include "core/sum_grid.h"

namespace rwpm {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

bool WholeSize(double n) { return n >= 1 && n <= INT32_MAX && n == std::floor(n); }

// The projection of `grid`, if the grid is one that the map can take cells from.
std::optional<PolarStereographic> Checked(const OdimGrid& grid) {
  auto projection = ParseProjDef(grid.projdef);
  if (!projection || !WholeSize(grid.xsize) || !WholeSize(grid.ysize) ||
      grid.xsize * grid.ysize >= INT32_MAX || !(grid.xscale > 0) || !(grid.yscale > 0) ||
      !std::isfinite(grid.xscale) || !std::isfinite(grid.yscale)) {
    return std::nullopt;
  }
  // The corner lat/lon of the files have 4 to 6 digits: about 10 m.
  const PlanePoint corner = projection->Forward({grid.ul_lon * kDegree, grid.ul_lat * kDegree});
  if (!(std::fabs(corner.x + grid.xscale / 2) <= grid.xscale / 10) ||
      !(std::fabs(corner.y - grid.yscale / 2) <= grid.yscale / 10)) {
    return std::nullopt;
  }
  return projection;
}

}  // namespace

PolarStereographic ProductProjection() {
  return PolarStereographic(product_grid::kSphereRadiusMetres, 0,
                            product_grid::kTrueLatitudeDegrees * kDegree,
                            product_grid::kCentralMeridianDegrees * kDegree, 0, 0);
}

PlanePoint ProductCellCentre(int x, int y) {
  using namespace product_grid;
  return {kWestMetres + (x - 0.5) * kCellMetres, kSouthMetres + (y - 0.5) * kCellMetres};
}

void GridMap::MakeFor(const OdimGrid& grid, int threads) {
  if (MadeFor(grid)) return;
  made_for_.reset();
  cells_.clear();
  spans_.clear();
  const auto projection = Checked(grid);
  if (!projection) IoCheck(io_code::kHdf5Grid);

  const PolarStereographic product = ProductProjection();
  const auto columns = static_cast<int64_t>(grid.xsize);
  const auto rows = static_cast<int64_t>(grid.ysize);
  const auto outside = static_cast<uint32_t>(columns * rows);
  cells_.resize(SumGrid::kCells);
  // Rows first to last of the product grid, each cell on its own: bands of rows on any thread.
  const auto band = [&](int first, int last) {
    for (int y = first; y <= last; ++y) {
      size_t i = static_cast<size_t>(y - 1) * SumGrid::kColumns;
      for (int x = 1; x <= SumGrid::kColumns; ++x) {
        const PlanePoint p = projection->Forward(product.Inverse(ProductCellCentre(x, y)));
        // The cell whose centre is nearest: its edges lie half a cell either side of the centre.
        const double c = std::floor(p.x / grid.xscale + 0.5);
        const double r = std::floor(-p.y / grid.yscale + 0.5);
        const bool inside = c >= 0 && c < grid.xsize && r >= 0 && r < grid.ysize;
        cells_[i++] = inside ? static_cast<uint32_t>(static_cast<int64_t>(r) * columns +
                                                     static_cast<int64_t>(c))
                             : outside;
      }
    }
  };
  const int bands = std::max(1, std::min(threads, SumGrid::kRows));
  std::vector<std::thread> helpers;
  int first = 1;
  for (int b = 1; b < bands; ++b) {
    const int last = SumGrid::kRows * b / bands;
    try {
      helpers.emplace_back(band, first, last);
    } catch (const std::system_error&) {
      break;  // the rows left are made here
    }
    first = last + 1;
  }
  band(first, SumGrid::kRows);
  for (std::thread& t : helpers) t.join();
  spans_ = SpansOf(cells_, static_cast<uint32_t>(columns), outside, kMostSpans);
  made_for_ = grid;
}

std::vector<GridSpan> SpansOf(const std::vector<uint32_t>& cells, uint32_t columns,
                              uint32_t outside, size_t most) {
  std::vector<GridSpan> spans;
  for (size_t i = 0; i < cells.size(); ++i) {
    const uint32_t source = cells[i];
    if (source == outside) continue;
    GridSpan* const last = spans.empty() ? nullptr : &spans.back();
    // A run goes on while both sides step by one, within a row of the source.
    if (last != nullptr && last->cell + last->count == i && last->source + last->count == source &&
        source % columns != 0) {
      ++last->count;
      continue;
    }
    if (spans.size() == most) return {};
    spans.push_back(GridSpan{static_cast<uint32_t>(i), source, 1});
  }
  std::stable_sort(spans.begin(), spans.end(),
                   [](const GridSpan& a, const GridSpan& b) { return a.source < b.source; });
  return spans;
}

std::shared_ptr<const GridMap> SharedGridMaps::For(const OdimGrid& grid) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (last_ && last_->MadeFor(grid)) return last_;
  auto map = std::make_shared<GridMap>();
  map->MakeFor(grid, threads_);
  last_ = std::move(map);
  return last_;
}

}  // namespace rwpm
