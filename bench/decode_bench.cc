// Decode-and-add throughput of the RW reader, in bytes of input per second.
//   DecodeAndAdd: the cell words of one real file held in memory, added into the sum grid
//                 (the folding of the 16-bit counters included, as often as this file's values
//                 call for it), with the baseline loop and with the AVX2 one.
//   AddRwFile:    the same file read from the page cache through AddHourFile: open, the read
//                 of its first page that tells its content, two reads, the search for the
//                 header's end and its grid, the decoding, close; and the radar climatology's
//                 real hour (1100 x 900 words, 900 x 820 of them added).
//   AddCompressedHourFromMemory: the real file gzipped (the sample's own .gz) and bzip2'd, held in
//                 memory and added through AddHourContent: the peek, the inflation with every
//                 check of the stream to its end, the decoding; in bytes of the RW file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include <bzlib.h>

#include "command_output.h"
#include "core/cell_words.h"
#include "core/sum_grid.h"
#include "hours/hour_content.h"
#include "streams/memory_source.h"

namespace rwpm {
namespace {

const char kFile[] = "raa01-rw_10000-1408102050-dwd---bin";
const char kRadklimFile[] = "raa01-rw2017.002_10000-1712310850-dwd---bin";

using bench::CommandOutput;

std::string RealRwFile(const char* name = kFile) {
  return CommandOutput(std::string("gzip -dc '" RWPM_SAMPLE_DATA "/") + name + ".gz'");
}

// Arg: the loop (0 baseline, 1 AVX2), as the program would pick it or not.
void DecodeAndAdd(benchmark::State& state) {
  const auto loop = static_cast<SimdLoop>(state.range(0));
  if (!HasSimdLoop(loop)) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  const std::string file = RealRwFile();
  const auto* data = reinterpret_cast<const unsigned char*>(file.data() + file.find('\3') + 1);
  auto Summe = std::make_unique<SumGrid>();
  for (auto _ : state) {
    AddCellWordsWith(loop, data, SumGrid::kCells, *Summe);
    benchmark::ClobberMemory();
  }
  uint64_t row[SumGrid::kColumns];
  Summe->RowTotals(1, row);
  benchmark::DoNotOptimize(row[0]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kDataBytes));
}
BENCHMARK(DecodeAndAdd)
    ->ArgName("avx2")
    ->Arg(static_cast<int>(SimdLoop::kBaseline))
    ->Arg(static_cast<int>(SimdLoop::kAvx2));

// Arg: the product's file (0) or the climatology's (1).
void AddRwFileFromPageCache(benchmark::State& state) {
  const std::string file = RealRwFile(state.range(0) == 0 ? kFile : kRadklimFile);
  char path[] = "/tmp/rwpm-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size()) ||
      close(fd) != 0) {
    state.SkipWithError("cannot write the test file");
    return;
  }
  auto readers = std::make_unique<HourReaders>();
  auto Summe = std::make_unique<SumGrid>();
  for (auto _ : state) AddHourFile(DiskFiles(), path, *readers, *Summe);
  uint64_t row[SumGrid::kColumns];
  Summe->RowTotals(1, row);
  benchmark::DoNotOptimize(row[0]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
  unlink(path);
}
BENCHMARK(AddRwFileFromPageCache)->ArgName("radklim")->Arg(0)->Arg(1);

std::string Bzip2(const std::string& raw) {
  std::string packed(raw.size() + raw.size() / 100 + 600, '\0');
  auto size = static_cast<unsigned>(packed.size());
  if (BZ2_bzBuffToBuffCompress(packed.data(), &size, const_cast<char*>(raw.data()),
                               static_cast<unsigned>(raw.size()), 9, 0, 0) != BZ_OK) {
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  }
  packed.resize(size);
  return packed;
}

// Arg: gzip (0) or bzip2 (1).
void AddCompressedHourFromMemory(benchmark::State& state) {
  const std::string raw = RealRwFile();
  const std::string packed =
      state.range(0) == 0
          ? CommandOutput(std::string("cat '" RWPM_SAMPLE_DATA "/") + kFile + ".gz'")
          : Bzip2(raw);
  auto readers = std::make_unique<HourReaders>();
  auto Summe = std::make_unique<SumGrid>();
  for (auto _ : state) {
    MemorySource in(reinterpret_cast<const unsigned char*>(packed.data()), packed.size());
    AddHourContent(in, *readers, *Summe);
  }
  uint64_t row[SumGrid::kColumns];
  Summe->RowTotals(1, row);
  benchmark::DoNotOptimize(row[0]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(raw.size()));
}
BENCHMARK(AddCompressedHourFromMemory)->ArgName("bzip2")->Arg(0)->Arg(1);

}  // namespace
}  // namespace rwpm
