// An hour of RW as an ESRI ASCII grid (a real one, 1.8 MB of text), held in memory, parsed and
// added into the sum grid: the plain reading a value at a time, and the fast one with the
// baseline loop and with the AVX2 one; in bytes of text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "command_output.h"
#include "core/ascii_hour.h"
#include "core/ascii_hour_plain.h"
#include "core/sum_grid.h"
#include "streams/memory_source.h"

namespace rwpm {
namespace {

std::string RealAsciiHour() {
  return bench::CommandOutput(
      "tar -xzOf '" RWPM_SAMPLE_DATA "/RW-20221018-asc.tar.gz' RW_20221018-1250.asc");
}

// Arg: the loop (0 baseline, 1 AVX2), or 2 for the plain reading.
void AddAsciiHourFromMemory(benchmark::State& state) {
  const bool plain = state.range(0) == 2;
  const auto loop = static_cast<SimdLoop>(state.range(0));
  if (!plain && !HasSimdLoop(loop)) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  const std::string text = RealAsciiHour();
  auto Summe = std::make_unique<SumGrid>();
  AsciiHourBuffer buffer;
  for (auto _ : state) {
    MemorySource in(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    if (plain) {
      AddAsciiHourPlain(in, *Summe, buffer);
    } else {
      AddAsciiHourWith(loop, in, *Summe, buffer);
    }
    benchmark::ClobberMemory();
  }
  uint64_t row[SumGrid::kColumns];
  Summe->RowTotals(1, row);
  benchmark::DoNotOptimize(row[0]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(AddAsciiHourFromMemory)
    ->ArgName("loop")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rwpm
