// The time to write the result file, from the sum grid to a file renamed into place on disk.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/calendar.h"
#include "core/period.h"
#include "core/sum_grid.h"
#include "raster_writer.h"
#include "session/console.h"
#include "support/fake_console.h"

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

// WriteResult over the previous result, as a run does: the values formatted and written, the
// .prj beside them, both flushed to the disk and put in place.
void WriteResultFile(benchmark::State& state) {
  auto Summe = std::make_unique<SumGrid>();
  FillDay(*Summe, static_cast<uint64_t>(state.range(0)));
  Period period;
  period.AnzahlTage = static_cast<int32_t>(state.range(0));
  period.datumZeitstart = EncodeDate(2022, 10, 18);
  period.datumZeitende = period.datumZeitstart + 1;
  const std::string ZielPfad = MakeDirectory();
  test::FakeConsoleIo io("");
  Console con(io, ConsoleEncoding::Utf8());
  for (auto _ : state) WriteResult(*Summe, period, ZielPfad, con);
  const std::string name = ZielPfad + "Mittel_20221018_20221019";
  unlink((name + ".asc").c_str());
  unlink((name + ".prj").c_str());
  rmdir(ZielPfad.c_str());
}
BENCHMARK(WriteResultFile)->Arg(1)->Arg(31)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rwpm
