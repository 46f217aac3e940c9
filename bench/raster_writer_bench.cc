// The time to write the result file, from the sum grid to a file renamed into place on disk.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/output_file.h"
#include "raster_writer.h"
#include "sum_grid.h"

namespace rwpm {
namespace {

// A day of rain: totals of 24 hourly values up to 4095, most cells small, as real days are.
void FillDay(SumGrid& grid, uint64_t scale) {
  std::mt19937_64 random(42);
  for (int y = 1; y <= SumGrid::kRows; ++y) {
    for (int x = 1; x <= SumGrid::kColumns; ++x) {
      const uint64_t r = random();
      grid.Add(x, y, (r % 8 == 0 ? r % (24 * 4095) : r % 300) * scale);
    }
  }
}

std::string MakeDirectory() {
  char pattern[] = "/tmp/rwpm-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  return std::string(pattern) + "/";
}

void FormatOnly(benchmark::State& state) {
  SumGrid grid;
  FillDay(grid, static_cast<uint64_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    FormatRaster(grid, static_cast<int32_t>(state.range(0)), [&](const char*, size_t size) {
      bytes += size;
      return 0;
    });
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(FormatOnly)->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);

// Format, write, fsync and rename over the previous result, as a run does.
void WriteResultFile(benchmark::State& state) {
  SumGrid grid;
  FillDay(grid, static_cast<uint64_t>(state.range(0)));
  const std::string dir = MakeDirectory();
  const std::string path = dir + "Mittel_20221018_20221019.asc";
  for (auto _ : state) {
    OutputFile fi;
    if (fi.Open(path) != 0) abort();
    FormatRaster(grid, static_cast<int32_t>(state.range(0)),
                 [&fi](const char* data, size_t size) { return fi.Write(data, size); });
    if (fi.Commit() != 0) abort();
  }
  unlink(path.c_str());
  rmdir(dir.c_str());
}
BENCHMARK(WriteResultFile)->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rwpm
