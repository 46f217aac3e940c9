#include "hdf5/odim_hour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include <unistd.h>

#include "core/failure.h"
#include "core/simd_loops.h"
#include "support/grid_diff.h"
#include "support/python_model.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

const char kSample[] = RWPM_SAMPLE_DATA "/raa01-rw_10000-latest-dwd---bin.hdf5";
const char kSampleEnd[] = "202509220540";  // the sample is the hour 04:40 to 05:40 UTC
const HourStamp kSampleHour{{2025, 9, 22}, 5, 40};

const char kChecks[] = RWPM_SAMPLE_DATA "/../hdf5/checks.tsv";

std::string Sample() { return test::ReadFile(kSample); }

// The lines of a table of cases that are not comments, split at their tabs.
std::vector<std::vector<std::string>> Cases(const std::string& table) {
  std::vector<std::vector<std::string>> cases;
  for (size_t at = 0, end; at < table.size(); at = end + 1) {
    end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    const std::string line = table.substr(at, end - at);
    if (line.empty() || line[0] == '#') continue;
    cases.emplace_back();
    for (size_t from = 0, tab;; from = tab + 1) {
      tab = line.find('\t', from);
      cases.back().push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
    }
  }
  return cases;
}

std::string Joined(const std::vector<std::string>& fields) {
  std::string joined;
  for (const std::string& f : fields) joined += f + " ";
  return joined;
}

// The I/O code that reading `bytes` as the hour ending at `end` fails with, or 0.
int32_t ReadCode(OdimHour& hour, const std::string& bytes,
                 const std::optional<HourStamp>& end = kSampleHour) {
  try {
    hour.Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), end);
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  return 0;
}

class OdimHourTest : public ::testing::Test {
 public:
  // The hour read as the run reads it, adding the cells as they are inflated (ReadAndAdd), must
  // give what Read and then Add give: the same failure, or the same totals. Returns the code.
  int32_t BothWays(const std::string& bytes, const std::string& what,
                   const std::optional<HourStamp>& end = kSampleHour) {
    auto read = std::make_unique<SumGrid>(), streamed = std::make_unique<SumGrid>();
    const int32_t code = ReadCode(hour, bytes, end);
    hour.Add(*read);
    int32_t streamed_code = 0;
    try {
      added.ReadAndAdd(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), end,
                       *streamed);
    } catch (const EInOutError& e) {
      streamed_code = e.ErrorCode;
    }
    EXPECT_EQ(streamed_code, code) << what;
    if (code == 0 && streamed_code == 0) {
      EXPECT_TRUE(test::SameTotals(test::AllTotals(*read), test::AllTotals(*streamed))) << what;
    }
    return code;
  }

  test::TempDir dir;
  SharedGridMaps maps;
  OdimHour hour{&maps}, added{&maps};
};

// The real sample: its cells as the weather service counts them; each product cell adds the
// file's cell that PROJ puts its centre in.
TEST_F(OdimHourTest, RealSampleCounts) {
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
}

TEST_F(OdimHourTest, RealSampleAddedAsProjMapsIt) {
  RWPM_NEED_PYTHON_MODELS(python);
  ASSERT_EQ(ReadCode(hour, Sample()), 0);
  const std::vector<uint16_t>& words = hour.Words();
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
  // The cases, from tests/hdf5/checks.tsv: made by the build (on the build host for the Windows
  // build), or here when the build had no h5py.
#ifdef _WIN32
  const std::string made = RWPM_TEST_DATA "/hdf5-checks/";
  try {
    test::ReadFile(made + "case0.hdf5");
  } catch (const std::exception&) {
    GTEST_SKIP() << "the build host had no h5py to make the cases with";
  }
#else
  RWPM_NEED_PYTHON_MODELS(python);
  std::string made = RWPM_TEST_DATA "/hdf5-checks/";
  if (!std::filesystem::exists(made + "case0.hdf5")) {
    made = dir.path() + "checks/";
    test::RunModel(python, "make_hour.py", {kSample, "--table", kChecks, made, kSampleEnd});
  }
#endif
  ASSERT_EQ(ReadCode(hour, Sample()), 0);
  const std::vector<uint16_t> sample = hour.Words();
  size_t n = 0;
  for (const std::vector<std::string>& c : Cases(test::ReadFile(kChecks))) {
    SCOPED_TRACE(Joined(c));
    ASSERT_GE(c.size(), 3u);
    const std::string bytes = test::ReadFile(made + "case" + std::to_string(n++) + ".hdf5");
    const int32_t code = BothWays(bytes, Joined(c));
    EXPECT_EQ(code, std::stoi(c[0]));
    if (code == 0 && c[0] == "0") {
      ASSERT_EQ(hour.Words(), sample);
      EXPECT_EQ(hour.Scaling().per_word, std::stoul(c[1]));
      EXPECT_EQ(hour.Scaling().base, std::stoul(c[2]));
    }
    // Damage late in the cells, after a value too large, is told as damage either way.
    std::string late = bytes;
    late[late.size() - 40] = static_cast<char>(late[late.size() - 40] ^ 0x10);
    BothWays(late, "flipped " + Joined(c));
  }
  EXPECT_GT(n, 30u);
}

// The hour's scan and band loops as compiled for each instruction set (the program picks one by
// the processor, so each is pinned here), held to the hour's words read by the baseline and added
// through the map cell by cell: the same totals or the same failure, for scalings and for values
// that reach the counters' bound (65535) or pass it, in the first band and in the last. One
// reader takes the hours in turn, so that each pass begins with the last hour's largest value.
class EveryBandLoop : public ::testing::TestWithParam<SimdLoop> {
 protected:
  void SetUp() override {
    if (!HasSimdLoop(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
  }
};

TEST_P(EveryBandLoop, AddsWhatTheWordsAdd) {
  RWPM_NEED_PYTHON_MODELS(python);
  test::TempDir dir;
  // A cell of the first band (14 rows) and one of the last, set to `value`.
  const auto cell = [](const char* at, const char* value) {
    return std::string("data=np.where(np.arange(d.size).reshape(d.shape) == ") + at + ", " +
           value + ", d)";
  };
  const struct {
    const char* what;
    std::vector<std::string> edits;
    int32_t code;
  } cases[] = {
      {"the sample", {}, 0},
      {"gain 0.2", {"dataset1/data1/what@gain=f:0.2"}, 0},
      {"offset 0.4",
       {"data=np.where(d == 65535, d, d * 3 + 1)", "dataset1/data1/what@offset=f:0.4"}, 0},
      {"undetect 2, shifted", {"data=np.where(d == 65535, d, np.roll(d, 37, axis=1))",
                               "dataset1/data1/what@undetect=f:2"}, 0},
      {"65534 in the last band", {cell("d.size - 5", "65534")}, 0},
      {"65536 in the last band", {cell("d.size - 5", "65534"), "dataset1/data1/what@offset=f:0.2"},
       io_code::kHdf5NotRw},
      {"65000 in the first band", {cell("5", "65000")}, 0},
      {"120000 in the first band", {cell("5", "60000"), "dataset1/data1/what@gain=f:0.2"},
       io_code::kHdf5NotRw},
      {"the sample again", {}, 0},
  };
  std::string list;
  for (size_t i = 0; i < std::size(cases); ++i) {
    list += dir.path() + "case" + std::to_string(i) + ".hdf5\t" + kSampleEnd;
    for (const std::string& e : cases[i].edits) list += "\t" + e;
    list += "\n";
  }
  test::WriteFile(dir.path() + "hours", list);
  test::RunModel(python, "make_hour.py", {kSample, "--many", dir.path() + "hours"});
  SharedGridMaps maps;
  OdimHour words{&maps, SimdLoop::kBaseline}, pinned{&maps, GetParam()};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string bytes = test::ReadFile(dir.path() + "case" + std::to_string(i) + ".hdf5");
    auto read = std::make_unique<SumGrid>(), streamed = std::make_unique<SumGrid>();
    EXPECT_EQ(ReadCode(words, bytes), cases[i].code);
    words.Add(*read);
    int32_t code = 0;
    try {
      pinned.ReadAndAdd(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                        kSampleHour, *streamed);
    } catch (const EInOutError& e) {
      code = e.ErrorCode;
    }
    EXPECT_EQ(code, cases[i].code);
    if (code == 0) {
      EXPECT_TRUE(test::SameTotals(test::AllTotals(*read), test::AllTotals(*streamed)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BandLoops, EveryBandLoop,
                         ::testing::Values(SimdLoop::kBaseline, SimdLoop::kAvx2),
                         [](const ::testing::TestParamInfo<SimdLoop>& loop) {
                           return loop.param == SimdLoop::kAvx2 ? "Avx2" : "Baseline";
                         });

// An hour is read from its own bytes only: one that names another file for its cells or on the
// way to what is read (each here names one that holds what the sample holds, so that reading it
// would succeed) fails as a file the program can't read, with its reason, before a cell is read.
TEST_F(OdimHourTest, ReadFromItsOwnBytesOnly) {
  RWPM_NEED_PYTHON_MODELS(python);
  const std::string other = dir.path() + "other.hdf5";
  test::RunModel(python, "make_hour.py", {kSample, other, kSampleEnd});
  const struct {
    const char* what;
    std::vector<std::string> edits;
  } cases[] = {
      {"cells in a file named by its path", {"external=" + dir.path() + "cells"}},
      {"cells in a file named relative to where the run is", {"external=relative-cells"}},
      {"the data set a link to another file",
       {"link=dataset1/data1/data:" + other + ":/dataset1/data1/data"}},
      {"/where a link to another file", {"link=where:" + other + ":/where"}},
      {"a group on the way a link to another file", {"link=dataset1:" + other + ":/dataset1"}},
      {"/where a soft link to a link to another file",
       {"link=elsewhere:" + other + ":/where", "soft=where:/elsewhere"}},
  };
  // The relative name is looked up from the working directory, where its cells are.
  char* const was = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path() + "case" + std::to_string(n++) + ".hdf5";
    std::vector<std::string> args = {kSample, path, kSampleEnd};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    test::RunModel(python, "make_hour.py", args);
    const std::string bytes = test::ReadFile(path);
    std::string grund;
    try {
      hour.Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kSampleHour);
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, io_code::kHdf5Damaged);
      grund = e.Grund;
    }
    EXPECT_NE(grund, "");
    EXPECT_EQ(BothWays(bytes, c.what), io_code::kHdf5Damaged);
  }
  EXPECT_EQ(chdir(was), 0);
  free(was);
}

// The bytes of `head` and then `tail` zero bytes, counting how many were taken.
class CountedSource : public ByteSource {
 public:
  CountedSource(std::string head, size_t tail)
      : head_(std::move(head)), size_(head_.size() + tail) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    got = std::min(capacity, size_ - taken_);
    for (size_t i = 0; i < got; ++i, ++taken_) {
      buffer[i] = taken_ < head_.size() ? static_cast<unsigned char>(head_[taken_]) : 0;
    }
    return 0;
  }
  size_t taken() const { return taken_; }

 private:
  std::string head_;
  size_t size_, taken_ = 0;
};

// A file is read whole up to the largest an hour may be, the sample followed by bytes past its
// end; one larger is refused, with its reason, before it is read further (an endless one too).
TEST_F(OdimHourTest, LargerThanAnHourRefusedBeforeReadWhole) {
  const std::string sample = Sample();
  for (const size_t size :
       {OdimHour::kSmallImage, OdimHour::kSmallImage + 1, OdimHour::kMaxImage}) {
    CountedSource in(sample, size - sample.size());
    auto Summe = std::make_unique<SumGrid>();
    EXPECT_NO_THROW(hour.AddFrom(in, kSampleHour, *Summe)) << size;
    EXPECT_EQ(in.taken(), size);
  }
  for (const size_t tail : {OdimHour::kMaxImage + 1 - sample.size(), size_t{1} << 40}) {
    CountedSource in(sample, tail);
    auto Summe = std::make_unique<SumGrid>();
    try {
      hour.AddFrom(in, kSampleHour, *Summe);
      ADD_FAILURE() << "read";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, io_code::kHdf5NotRw);
      EXPECT_NE(e.Grund, "");
    }
    EXPECT_EQ(in.taken(), OdimHour::kMaxImage + 1);
  }
}

// What the caller gives: the hour's end the name says, and bytes that are not HDF5.
TEST_F(OdimHourTest, NameAndSignature) {
  EXPECT_EQ(ReadCode(hour, Sample(), HourStamp{{2025, 9, 22}, 5, 45}), io_code::kHdf5OtherHour);
  EXPECT_EQ(ReadCode(hour, Sample(), HourStamp{{2025, 9, 23}, 5, 40}), io_code::kHdf5OtherHour);
  EXPECT_EQ(ReadCode(hour, test::RealRwFile("raa01-rw_10000-1408030950-dwd---bin")),
            io_code::kHdf5Damaged);
  EXPECT_EQ(ReadCode(hour, ""), io_code::kHdf5Damaged);
  EXPECT_EQ(ReadCode(hour, Sample().substr(0, 8)), io_code::kHdf5Damaged);  // no superblock
  EXPECT_EQ(ReadCode(hour, Sample().substr(0, 80000)), io_code::kReadPastEnd);
}

// The cuts and flips of an image are parted among kParts cases, each taking every kParts-th of
// them, so that they run in parallel.
constexpr size_t kParts = 8;

class OdimHourImage : public OdimHourTest, public testing::WithParamInterface<size_t> {};

// A file cut anywhere and single bit flips of `image` (whose cells are those of the sample), the
// `part`-th of every kParts: a failure code, or the sample's cells exactly, read either way; never
// a crash or a hang, and nothing to add after a failure.
void CutAndFlip(OdimHourTest& t, const std::string& image, size_t part) {
#if defined(__SANITIZE_THREAD__)
  // Two thousand readings of an hour on one thread, the HDF5 library instrumented too, take a
  // quarter of an hour under ThreadSanitizer, which has no threads to watch here; the sanitizer
  // pass runs them.
  GTEST_SKIP() << "no threads, and too slow under ThreadSanitizer";
#endif
  OdimHour& hour = t.hour;
  ASSERT_EQ(ReadCode(hour, Sample()), 0);
  const std::vector<uint16_t> words = hour.Words();
  const std::set<int32_t> failures = {io_code::kReadPastEnd, io_code::kHdf5Damaged,
                                      io_code::kHdf5NotRw, io_code::kHdf5Grid,
                                      io_code::kHdf5OtherHour};
  auto Summe = std::make_unique<SumGrid>();
  const auto check = [&](const std::string& bytes, const std::string& what) {
    const int32_t code = t.BothWays(bytes, what);
    if (code == 0) {
      ASSERT_EQ(hour.Words(), words) << what;
    } else {
      ASSERT_EQ(failures.count(code), 1u) << what << ": code " << code;
      hour.Add(*Summe);
    }
  };
  int cut_accepted = 0;
  size_t step = 0;
  for (size_t size = 0; size < image.size(); size += size < 4096 ? 13 : 613) {
    if (step++ % kParts != part) continue;
    check(image.substr(0, size), "cut at " + std::to_string(size));
    cut_accepted += hour.Words() == words && ReadCode(hour, image.substr(0, size)) == 0;
  }
  EXPECT_EQ(cut_accepted, 0);
  for (size_t at = 0; at < image.size(); at += at < 4096 ? 5 : 401) {
    if (step++ % kParts != part) continue;
    std::string flipped = image;
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (at % 8)));
    check(flipped, "bit " + std::to_string(at % 8) + " of byte " + std::to_string(at));
  }
  EXPECT_EQ(test::GrandTotal(*Summe), 0u);
}

TEST_P(OdimHourImage, CutsAndBitFlips) { CutAndFlip(*this, Sample(), GetParam()); }

// The same of an hour in chunks that do not fill the grid's last rows and columns, each chunk
// looked up in the index and inflated on its own.
TEST_P(OdimHourImage, ChunkedCutsAndBitFlips) {
  RWPM_NEED_PYTHON_MODELS(python);
  const std::string path = dir.path() + "chunked.hdf5";
  test::RunModel(python, "make_hour.py", {kSample, path, kSampleEnd, "layout=chunks:250:300"});
  CutAndFlip(*this, test::ReadFile(path), GetParam());
}

// The step given in the parts' type: the Windows build compiles GoogleTest with our warnings.
INSTANTIATE_TEST_SUITE_P(Parts, OdimHourImage, testing::Range(size_t{0}, kParts, size_t{1}));

}  // namespace
}  // namespace rwpm
