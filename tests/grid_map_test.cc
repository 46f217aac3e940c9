#include "hdf5/grid_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/failure.h"
#include "core/sum_grid.h"
#include "hdf5/polar_stereographic.h"
#include "support/python_model.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {


// The grid of the real sample, as its /where has it.
OdimGrid SampleGrid() {
  OdimGrid g;
  g.projdef =
      "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6378137 +b=6356752.3142451802 +no_defs "
      "+x_0=543196.83521776402 +y_0=3622588.8619310018 +units=m";
  g.xsize = 1100;
  g.ysize = 1200;
  g.xscale = g.yscale = 1000;
  g.ul_lon = 1.4633;
  g.ul_lat = 55.8621;
  return g;
}

// The map that PROJ gives, cell by cell for the real sample's grid: every product cell takes the
// HDF5 cell that PROJ puts its centre in, and the points agree to a micrometre.
TEST(GridMap, EveryCellAsProjMapsIt) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  const std::string out = dir.path() + "map";
  struct Case {
    OdimGrid grid;
    bool pinned_cells;  // the cells too, not only the points
  };
  OdimGrid sphere = SampleGrid();  // a grid of ours on another figure: the points only
  sphere.projdef = "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +R=6371000 +x_0=543196.8";
  OdimGrid pole = SampleGrid();
  pole.projdef = "+proj=stere +lat_0=90 +lon_0=10 +ellps=GRS80 +y_0=3622588.8";
  for (const Case& c : {Case{SampleGrid(), true}, Case{sphere, false}, Case{pole, false}}) {
    SCOPED_TRACE(c.grid.projdef);
    test::RunModel(python, "grid_map_model.py",
                   {c.grid.projdef, "1100", "1200", "1000", "1000", out});
    const std::string bytes = test::ReadFile(out);
    ASSERT_EQ(bytes.size(), SumGrid::kCells * 24);
    const PolarStereographic product = ProductProjection();
    const PolarStereographic target = *ParseProjDef(c.grid.projdef);
    double worst = 0;
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      double proj[2];
      std::memcpy(proj, bytes.data() + 16 * i, sizeof proj);
      const int x = static_cast<int>(i % 900) + 1, y = static_cast<int>(i / 900) + 1;
      const PlanePoint p = target.Forward(product.Inverse(ProductCellCentre(x, y)));
      worst = std::max({worst, std::fabs(p.x - proj[0]), std::fabs(p.y - proj[1])});
    }
    EXPECT_LT(worst, 1e-6) << "metres";
    if (!c.pinned_cells) continue;
    GridMap map;
    map.MakeFor(c.grid);
    ASSERT_EQ(map.Cells().size(), SumGrid::kCells);
    size_t outside = 0;
    for (size_t i = 0; i < SumGrid::kCells; ++i) {
      int64_t expected;
      std::memcpy(&expected, bytes.data() + 16 * SumGrid::kCells + 8 * i, sizeof expected);
      ASSERT_EQ(map.Cells()[i], static_cast<uint32_t>(expected)) << "cell " << i;
      outside += expected == 1100 * 1200;
    }
    EXPECT_EQ(outside, 0u);  // the HDF5 grid covers the product grid
  }
}

// The map as runs holds the same map: rebuilt from its runs, every cell takes the cell it takes
// cell by cell, each run within one row of the source, the runs in the order of their sources.
std::vector<uint32_t> FromSpans(const std::vector<GridSpan>& spans, uint32_t columns,
                                uint32_t outside, size_t cells) {
  std::vector<uint32_t> map(cells, outside);
  uint32_t last_source = 0;
  for (const GridSpan& s : spans) {
    EXPECT_GE(s.source, last_source);
    EXPECT_EQ(s.source / columns, (s.source + s.count - 1) / columns) << "run at " << s.cell;
    last_source = s.source;
    for (uint32_t k = 0; k < s.count; ++k) {
      EXPECT_EQ(map[s.cell + k], outside) << "cell " << s.cell + k << " in two runs";
      map[s.cell + k] = s.source + k;
    }
  }
  return map;
}

TEST(GridMap, SpansHoldTheSameMap) {
  OdimGrid narrow = SampleGrid();
  narrow.xsize = 550;  // the eastern cells outside
  for (const OdimGrid& grid : {SampleGrid(), narrow}) {
    GridMap map;
    map.MakeFor(grid);
    const auto columns = static_cast<uint32_t>(grid.xsize);
    const auto outside = static_cast<uint32_t>(grid.xsize * grid.ysize);
    ASSERT_FALSE(map.Spans().empty());
    EXPECT_LT(map.Spans().size(), 5000u);  // a few runs a row
    EXPECT_EQ(FromSpans(map.Spans(), columns, outside, SumGrid::kCells), map.Cells());
  }
  // Small maps onto a grid of 4 columns (index 12 outside): steps that break a run, a run that
  // would wrap into the next row, and more runs than allowed.
  const struct {
    std::vector<uint32_t> cells;
    size_t most, runs;
  } cases[] = {
      {{0, 1, 2, 3}, 10, 1},
      {{2, 3, 4, 5}, 10, 2},          // 3 to 4 is the next row
      {{5, 5, 6, 8, 9}, 10, 3},       // a cell taken twice, a cell skipped
      {{12, 1, 2, 12, 12, 7}, 10, 2}, // outside cells in no run
      {{9, 10, 0, 1}, 10, 2},         // sorted by source: 0, 1 first
      {{0, 2, 4, 6, 8}, 4, 0},        // five runs, four allowed
      {{12, 12}, 10, 0},
  };
  for (const auto& c : cases) {
    const std::vector<GridSpan> spans = SpansOf(c.cells, 4, 12, c.most);
    EXPECT_EQ(spans.size(), c.runs) << ::testing::PrintToString(c.cells);
    if (c.runs > 0) {
      EXPECT_EQ(FromSpans(spans, 4, 12, c.cells.size()), c.cells);
    }
  }
}

// A map is made again only for another grid; a grid that can't be mapped fails and leaves none.
TEST(GridMap, MadeForEachGridAndRefusedForOthers) {
  GridMap map;
  map.MakeFor(SampleGrid());
  const std::vector<uint32_t> sample = map.Cells();
  // Made on several threads, in bands of rows down to one row each: the same map.
  for (int threads : {2, 7, 900, 1000}) {
    GridMap banded;
    banded.MakeFor(SampleGrid(), threads);
    EXPECT_EQ(banded.Cells(), sample) << threads << " threads";
  }
  // One map for all the readers of a run, made again only for another grid.
  SharedGridMaps maps(4);
  const auto first = maps.For(SampleGrid());
  EXPECT_EQ(first->Cells(), sample);
  EXPECT_EQ(maps.For(SampleGrid()), first);
  OdimGrid other = SampleGrid();
  other.xsize = 1000;
  EXPECT_NE(maps.For(other), first);
  OdimGrid shifted = SampleGrid();
  shifted.projdef += " +x_0=0";  // a second x_0: refused, and the map is gone
  EXPECT_THROW(map.MakeFor(shifted), EInOutError);
  EXPECT_TRUE(map.Cells().empty());
  map.MakeFor(SampleGrid());
  EXPECT_EQ(map.Cells(), sample);
  // Half the columns: the eastern cells fall outside.
  OdimGrid narrow = SampleGrid();
  narrow.xsize = 550;
  map.MakeFor(narrow);
  EXPECT_EQ(map.Cells()[0], 0u + map.Cells()[0]);
  size_t outside = 0;
  for (uint32_t c : map.Cells()) outside += c == 550u * 1200;
  EXPECT_GT(outside, 100000u);
  EXPECT_LT(outside, SumGrid::kCells);

  const auto refused = [](void (*change)(OdimGrid&)) {
    OdimGrid g = SampleGrid();
    change(g);
    GridMap m;
    try {
      m.MakeFor(g);
    } catch (const EInOutError& e) {
      return e.ErrorCode;
    }
    return 0;
  };
  void (*const changes[])(OdimGrid&) = {
      [](OdimGrid& g) { g.projdef = "+proj=merc +R=6370040"; },
      [](OdimGrid& g) { g.xsize = 0; },
      [](OdimGrid& g) { g.ysize = 1200.5; },
      [](OdimGrid& g) { g.xsize = g.ysize = 65536; },  // 2^32 cells
      [](OdimGrid& g) { g.xscale = 0; },
      [](OdimGrid& g) { g.yscale = NAN; },
      [](OdimGrid& g) { g.ul_lon += 0.01; },  // the corner 700 m east of where the grid puts it
      [](OdimGrid& g) { g.ul_lat -= 0.01; },
      [](OdimGrid& g) { g.xscale = 2000; },   // cells of another size: the corner moves
  };
  for (auto change : changes) EXPECT_EQ(refused(change), io_code::kHdf5Grid);
}

}  // namespace
}  // namespace rwpm
