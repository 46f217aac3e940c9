#include "hours/odim_hour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "failure.h"
#include "support/python_model.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

const char kSample[] = RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5";
const char kSampleEnd[] = "202509220540";  // the sample is the hour 04:40 to 05:40 UTC

std::string Sample() { return test::ReadFile(kSample); }

// The I/O code that reading `bytes` as the hour ending at `end` fails with, or 0.
int32_t ReadCode(OdimHour& hour, const std::string& bytes, const char* end = kSampleEnd) {
  try {
    hour.Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), end);
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  return 0;
}

class OdimHourTest : public ::testing::Test {
 protected:
  // An hour made from the sample by tests/hdf5/make_hour.py.
  std::string Made(const std::string& python, const std::vector<std::string>& edits,
                   const std::string& end = kSampleEnd) {
    const std::string out = dir.path() + "made.hdf5";
    std::vector<std::string> args = {kSample, out, end};
    args.insert(args.end(), edits.begin(), edits.end());
    test::RunModel(python, "make_hour.py", args);
    return test::ReadFile(out);
  }

  test::TempDir dir;
  OdimHour hour;
};

// The real sample: its cells as the weather service counts them, and each product cell adds the
// file's cell that PROJ puts its centre in.
TEST_F(OdimHourTest, RealSample) {
  ASSERT_EQ(ReadCode(hour, Sample()), 0);
  const std::vector<uint16_t>& words = hour.Words();
  ASSERT_EQ(words.size(), 1200u * 1100 + 1);
  const auto cells = words.end() - 1;
  EXPECT_EQ(std::count(words.begin(), cells, 65535), 574637);
  EXPECT_EQ(std::count(words.begin(), cells, 0), 546171);
  EXPECT_EQ(std::count_if(words.begin(), cells, [](uint16_t w) { return w > 0 && w < 65535; }),
            199192);
  EXPECT_EQ(*std::max_element(words.begin(), cells,
                              [](uint16_t a, uint16_t b) { return (a % 65535) < (b % 65535); }),
            158);
  EXPECT_EQ(hour.Scaling().per_word, 1u);
  EXPECT_EQ(hour.Scaling().base, 0u);

  RWPM_NEED_PYTHON_MODELS(python);
  const std::string map = dir.path() + "map";
  test::RunModel(python, "grid_map_model.py",
                 {"+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6378137 "
                  "+b=6356752.3142451802 +no_defs +x_0=543196.83521776402 "
                  "+y_0=3622588.8619310018 +units=m",
                  "1100", "1200", "1000", "1000", map});
  const std::string bytes = test::ReadFile(map);
  auto Summe = std::make_unique<SumGrid>();
  hour.Add(*Summe);
  hour.Add(*Summe);
  const std::vector<uint64_t> totals = test::AllTotals(*Summe);
  for (size_t i = 0; i < SumGrid::kCells; ++i) {
    int64_t cell;
    std::memcpy(&cell, bytes.data() + 16 * SumGrid::kCells + 8 * i, sizeof cell);
    const uint16_t w = words[static_cast<size_t>(cell)];
    ASSERT_EQ(totals[i], w == 65535 ? 0u : 2u * w) << "cell " << i;
  }
}

// Each check, and layouts the library reads its own way: a refused hour fails with its code, an
// accepted one gives the sample's cells (scaled where the gain or offset say so).
TEST_F(OdimHourTest, ChecksAndLayouts) {
  RWPM_NEED_PYTHON_MODELS(python);
  ASSERT_EQ(ReadCode(hour, Sample()), 0);
  const std::vector<uint16_t> sample = hour.Words();
  const struct {
    std::vector<std::string> edits;
    int32_t code;
    uint32_t per_word = 1, base = 0;
  } cases[] = {
      {{}, 0},
      {{"layout=contiguous"}, 0},        // read by the library, not as one deflated chunk
      {{"layout=chunks:100:300"}, 0},
      {{"dtype=>u2"}, 0},                // big-endian words
      {{"dataset1/what@prodname=v:RW", "/@Conventions=v:ODIM_H5/V2_4"}, 0},
      {{"dataset1/data1/what@gain=f:0.2"}, 0, 2},
      {{"dataset1/data1/what@gain=f:0.3", "dataset1/data1/what@offset=f:0.5"}, 0, 3, 5},
      {{"dataset1/data1/what@undetect=f:1"}, 0},  // 0 then adds 0 as well
      {{"/@Conventions=s:CF-1.7"}, 131},
      {{"/@Conventions="}, 131},
      {{"dataset1/what@prodname=s:RY"}, 131},
      {{"dataset1/data1/what@quantity=s:DBZH"}, 131},
      {{"dataset1/data1/what@quantity=f:1"}, 131},
      {{"dtype=<i2"}, 131},
      {{"dtype=<u4"}, 131},
      {{"dtype=<f4"}, 131},
      {{"shape=1:1200:1100"}, 131},
      {{"data=d[:, :1000]"}, 131},       // not xsize columns
      {{"dataset1/data1/what@gain=f:0.05"}, 131},
      {{"dataset1/data1/what@gain=f:0"}, 131},
      {{"dataset1/data1/what@offset=f:-0.1"}, 131},
      {{"dataset1/data1/what@offset=f:0.01"}, 131},
      {{"dataset1/data1/what@nodata="}, 131},
      {{"dataset1/data1/what@nodata=f:-1"}, 131},
      {{"dataset1/data1/what@undetect=f:0.5"}, 131},
      {{"data=np.where(d == 158, 40000, d).astype(np.uint16)", "dataset1/data1/what@gain=f:0.2"},
       131},  // 80,000 tenths do not fit a pass
      {{"where@projdef=s:+proj=merc +R=6370040"}, 132},
      {{"where@projdef="}, 132},
      {{"where@xsize="}, 132},
      {{"where@UL_lat=f:55.9"}, 132},
      {{"dataset1/what@enddate=s:20250923"}, 133},
      {{"dataset1/what@endtime=s:054500"}, 133},
      {{"dataset1/what@endtime="}, 133},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& e : c.edits) what += e + " ";
    SCOPED_TRACE(what);
    const int32_t code = ReadCode(hour, Made(python, c.edits));
    EXPECT_EQ(code, c.code);
    if (code != 0 || c.code != 0) continue;
    ASSERT_EQ(hour.Words(), sample);
    EXPECT_EQ(hour.Scaling().per_word, c.per_word);
    EXPECT_EQ(hour.Scaling().base, c.base);
  }
}

// What the caller gives: the hour's end the name says, and bytes that are not HDF5.
TEST_F(OdimHourTest, NameAndSignature) {
  EXPECT_EQ(ReadCode(hour, Sample(), "202509220545"), io_code::kHdf5OtherHour);
  EXPECT_EQ(ReadCode(hour, Sample(), "202509230540"), io_code::kHdf5OtherHour);
  EXPECT_EQ(ReadCode(hour, test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin")),
            io_code::kHdf5Damaged);
  EXPECT_EQ(ReadCode(hour, ""), io_code::kHdf5Damaged);
  EXPECT_EQ(ReadCode(hour, Sample().substr(0, 8)), io_code::kHdf5Damaged);  // no superblock
  EXPECT_EQ(ReadCode(hour, Sample().substr(0, 80000)), io_code::kReadPastEnd);
}

// A file cut anywhere and single bit flips: a failure code, or the sample's cells exactly; never
// a crash or a hang, and nothing to add after a failure.
TEST_F(OdimHourTest, CutsAndBitFlips) {
  const std::string sample = Sample();
  ASSERT_EQ(ReadCode(hour, sample), 0);
  const std::vector<uint16_t> words = hour.Words();
  const std::set<int32_t> failures = {io_code::kReadPastEnd, io_code::kHdf5Damaged,
                                      io_code::kHdf5NotRw, io_code::kHdf5Grid,
                                      io_code::kHdf5OtherHour};
  auto Summe = std::make_unique<SumGrid>();
  const auto check = [&](const std::string& bytes, const std::string& what) {
    const int32_t code = ReadCode(hour, bytes);
    if (code == 0) {
      ASSERT_EQ(hour.Words(), words) << what;
    } else {
      ASSERT_EQ(failures.count(code), 1u) << what << ": code " << code;
      hour.Add(*Summe);
    }
  };
  int cut_accepted = 0;
  for (size_t size = 0; size < sample.size(); size += size < 4096 ? 13 : 613) {
    check(sample.substr(0, size), "cut at " + std::to_string(size));
    cut_accepted += hour.Words() == words && ReadCode(hour, sample.substr(0, size)) == 0;
  }
  EXPECT_EQ(cut_accepted, 0);
  for (size_t at = 0; at < sample.size(); at += at < 4096 ? 5 : 401) {
    std::string flipped = sample;
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
    check(flipped, "bit " + std::to_string(at % 8) + " of byte " + std::to_string(at));
  }
  EXPECT_EQ(test::GrandTotal(*Summe), 0u);
}

}  // namespace
}  // namespace rwpm
