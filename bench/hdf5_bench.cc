// One HDF5 hour (the real sample, held in memory), warm:
//   OdimHourReadAndAdd: what a run does per hour: open the image, check it, inflate the chunk
//                       band by band and add the 810,000 product cells as they come (the map
//                       made once, before), with the baseline and with the AVX2 band loops.
//   OdimHourReadThenAdd: the same through the hour's words: Read, then Add through the map.
//   OdimHourRead:       Read alone.
//   Inflate:            the chunk's 2.6 MB alone, by the library's own filter (zlib, H5Dread)
//                       and by H5Dread_chunk with ISA-L, which the reader uses.
//   GridMapMake:        the map of the product grid onto the sample's grid, made once per run.
//   OdimHourLayout:     OdimHourRead of the sample's cells stored otherwise (made by
//                       tests/hdf5/make_hour.py with /usr/bin/python3 and h5py): contiguous, and in
//                       deflated chunks of 10 x 10 and 7 x 7 cells (13,200 and 27,176; smaller
//                       ones make files larger than an hour may be).
#include <benchmark/benchmark.h>

#include <hdf5.h>
#include <isa-l/igzip_lib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/simd_loops.h"
#include "core/sum_grid.h"
#include "hdf5/grid_map.h"
#include "hdf5/odim_hour.h"

namespace rwpm {
namespace {

const char kSampleEnd[] = "202509220540";
const HourStamp kSampleHour{{2025, 9, 22}, 5, 40};  // the sample is the hour 04:40 to 05:40

std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<unsigned char> Sample() {
  return FileBytes(RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5");
}

// Arg: the loop (0 baseline, 1 AVX2), as the program would pick it or not.
void OdimHourReadAndAdd(benchmark::State& state) {
  const auto loop = static_cast<SimdLoop>(state.range(0));
  if (!HasSimdLoop(loop)) {
    state.SkipWithError("this processor lacks the instructions");
    return;
  }
  const std::vector<unsigned char> image = Sample();
  OdimHour hour(nullptr, loop);
  auto Summe = std::make_unique<SumGrid>();
  for (auto _ : state) hour.ReadAndAdd(image.data(), image.size(), kSampleHour, *Summe);
  uint64_t row[SumGrid::kColumns];
  Summe->RowTotals(450, row);
  benchmark::DoNotOptimize(row[0]);
}
BENCHMARK(OdimHourReadAndAdd)
    ->ArgName("avx2")
    ->Arg(static_cast<int>(SimdLoop::kBaseline))
    ->Arg(static_cast<int>(SimdLoop::kAvx2))
    ->Unit(benchmark::kMillisecond);

void OdimHourReadThenAdd(benchmark::State& state) {
  const std::vector<unsigned char> image = Sample();
  OdimHour hour;
  auto Summe = std::make_unique<SumGrid>();
  for (auto _ : state) {
    hour.Read(image.data(), image.size(), kSampleHour);
    hour.Add(*Summe);
  }
  uint64_t row[SumGrid::kColumns];
  Summe->RowTotals(450, row);
  benchmark::DoNotOptimize(row[0]);
}
BENCHMARK(OdimHourReadThenAdd)->Unit(benchmark::kMillisecond);

void OdimHourRead(benchmark::State& state) {
  const std::vector<unsigned char> image = Sample();
  OdimHour hour;
  for (auto _ : state) hour.Read(image.data(), image.size(), kSampleHour);
  benchmark::DoNotOptimize(hour.Words().data());
}
BENCHMARK(OdimHourRead)->Unit(benchmark::kMillisecond);

// Arg 0: contiguous; n > 0: chunks of n x n cells.
void OdimHourLayout(benchmark::State& state) {
  const long side = static_cast<long>(state.range(0));
  const std::string layout = side == 0 ? "contiguous" : "chunks:" + std::to_string(side) + ":" +
                                                            std::to_string(side);
  const std::string path = "/tmp/rwpm-bench-layout-" + std::to_string(side) + ".hdf5";
  const std::string make = "/usr/bin/python3 " RWPM_SAMPLE_DATA "/../hdf5/make_hour.py " RWPM_SAMPLE_DATA
                           "/raa01-rw_10000-latest-dwd---bin.hdf5 " + path + " " + kSampleEnd +
                           " layout=" + layout;
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("make_hour.py failed (no h5py?)");
    return;
  }
  const std::vector<unsigned char> image = FileBytes(path);
  std::remove(path.c_str());
  OdimHour hour;
  for (auto _ : state) hour.Read(image.data(), image.size(), kSampleHour);
  benchmark::DoNotOptimize(hour.Words().data());
}
BENCHMARK(OdimHourLayout)->ArgName("side")->Arg(0)->Arg(10)->Arg(7)
    ->Unit(benchmark::kMillisecond);

// Arg 0: H5Dread through the library's deflate filter; 1: H5Dread_chunk and isal_inflate.
void Inflate(benchmark::State& state) {
  std::vector<unsigned char> image = Sample();
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
  H5Pset_fapl_core(access, 1 << 16, 0);
  H5Pset_file_image(access, image.data(), image.size());
  const hid_t file = H5Fopen("bench.hdf5", H5F_ACC_RDONLY, access);
  const hid_t data = H5Dopen2(file, "/dataset1/data1/data", H5P_DEFAULT);
  std::vector<uint16_t> cells(1200 * 1100);
  std::vector<unsigned char> chunk(image.size());
  const hsize_t origin[2] = {0, 0};
  hsize_t stored = 0;
  H5Dget_chunk_storage_size(data, origin, &stored);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      if (H5Dread(data, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, cells.data()) < 0) {
        state.SkipWithError("H5Dread failed");
      }
    } else {
      uint32_t mask = 0;
      H5Dread_chunk(data, H5P_DEFAULT, origin, &mask, chunk.data());
      inflate_state s;
      isal_inflate_init(&s);
      s.crc_flag = ISAL_ZLIB;
      s.next_in = chunk.data();
      s.avail_in = static_cast<uint32_t>(stored);
      s.next_out = reinterpret_cast<uint8_t*>(cells.data());
      s.avail_out = static_cast<uint32_t>(cells.size() * 2);
      if (isal_inflate(&s) != ISAL_DECOMP_OK || s.avail_out != 0) state.SkipWithError("inflate");
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(cells.size() * 2));
  H5Dclose(data);
  H5Fclose(file);
  H5Pclose(access);
}
BENCHMARK(Inflate)->ArgName("isal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void GridMapMake(benchmark::State& state) {
  OdimGrid grid;
  grid.projdef =
      "+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6378137 +b=6356752.3142451802 +no_defs "
      "+x_0=543196.83521776402 +y_0=3622588.8619310018 +units=m";
  grid.xsize = 1100;
  grid.ysize = 1200;
  grid.xscale = grid.yscale = 1000;
  grid.ul_lon = 1.4633;
  grid.ul_lat = 55.8621;
  for (auto _ : state) {
    GridMap map;
    map.MakeFor(grid);
    benchmark::DoNotOptimize(map.Cells().data());
  }
}
BENCHMARK(GridMapMake)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rwpm
