// The real day's ESRI ASCII hours (tests/data/RW-20221018-asc.tar.gz) read by the fast reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ascii_hour.h"
#include "streams/memory_source.h"
#include "support/ascii_reading.h"
#include "support/real_day.h"
#include "support/shell.h"
#include "support/sum_totals.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

std::string ReadWhole(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::fclose(f);
  return text;
}

// The day's 24 texts, unpacked once.
const std::vector<std::string>& Hours() {
  static const std::vector<std::string> hours = [] {
    test::TempDir dir;
    test::Shell("tar xzf " + test::Quoted(RWPM_SAMPLE_DATA "/RW-20221018-asc.tar.gz") + " -C " +
                test::Quoted(dir.path()));
    std::vector<std::string> texts;
    for (int hour = 0; hour < 24; ++hour) {
      const std::string hh = (hour < 10 ? "0" : "") + std::to_string(hour);
      texts.push_back(ReadWhole(dir.path() + "RW_20221018-" + hh + "50.asc"));
    }
    return texts;
  }();
  return hours;
}

// The sum of max(value, 0) of every cell, by strtol over the rows after the six header lines;
// rows from the north.
std::vector<int64_t> ModelOf(const std::string& text) {
  std::vector<int64_t> sums;
  size_t at = 0;
  for (int line = 0; line < 6; ++line) at = text.find('\n', at) + 1;
  const char* p = text.c_str() + at;
  for (char* end = nullptr;; p = end) {
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    sums.push_back(v > 0 ? v : 0);
  }
  return sums;
}

struct Outcome {
  int32_t code = 0;
  std::vector<uint64_t> totals;
};

Outcome Read(const std::string& text, SimdLoop* loop) {
  MemorySource in(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  auto Summe = std::make_unique<SumGrid>();
  Outcome outcome;
  outcome.code =
      test::ReadAsciiHour(loop != nullptr ? std::optional<SimdLoop>(*loop) : std::nullopt, in,
                          *Summe)
          .code;
  outcome.totals = test::AllTotals(*Summe);
  return outcome;
}

class EveryLoop : public ::testing::TestWithParam<SimdLoop> {
 protected:
  void SetUp() override {
    if (!HasSimdLoop(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
  }
};

// The day's 24 hours in one grid: the real-day support's sums and the model's, rows from the
// north where the grid's row 1 is the southern one.
TEST_P(EveryLoop, TheRealDayGivesItsSums) {
  auto Summe = std::make_unique<SumGrid>();
  AsciiHourBuffer buffer;
  std::vector<int64_t> model(SumGrid::kCells, 0);
  for (const std::string& text : Hours()) {
    MemorySource in(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    AddAsciiHourWith(GetParam(), in, *Summe, buffer);
    const std::vector<int64_t> hour = ModelOf(text);
    ASSERT_EQ(hour.size(), SumGrid::kCells);
    for (size_t i = 0; i < hour.size(); ++i) model[i] += hour[i];
  }
  const std::vector<int64_t>& day = test::TheRealDay().sum;
  ASSERT_EQ(model, day);
  const std::vector<uint64_t> totals = test::AllTotals(*Summe);
  uint64_t grand = 0;
  for (int y = 1; y <= SumGrid::kRows; ++y) {
    for (int x = 1; x <= SumGrid::kColumns; ++x) {
      const size_t north = static_cast<size_t>(SumGrid::kRows - y) * SumGrid::kColumns + static_cast<size_t>(x - 1);
      const size_t cell = static_cast<size_t>(y - 1) * SumGrid::kColumns + static_cast<size_t>(x - 1);
      ASSERT_EQ(totals[cell], static_cast<uint64_t>(day[north])) << "x " << x << ", y " << y;
      grand += totals[cell];
    }
  }
  EXPECT_EQ(grand, 24143264u);
}

// A real hour cut around the ends of its blocks and near its end: the code and the cells the
// plain reading gives.
TEST_P(EveryLoop, CutsOfARealHourFailAsThePlainReadingDoes) {
  const std::string& text = Hours()[12];
  std::vector<size_t> cuts;
  for (const size_t block : {size_t{1}, size_t{5}}) {
    for (size_t n = block * AsciiHourBuffer::kBytes - 20; n <= block * AsciiHourBuffer::kBytes + 20; ++n)
      cuts.push_back(n);
  }
  for (size_t n = text.size() - 12; n <= text.size(); ++n) cuts.push_back(n);
  SimdLoop loop = GetParam();
  for (const size_t n : cuts) {
    const std::string cut = text.substr(0, n);
    const Outcome plain = Read(cut, nullptr);
    const Outcome fast = Read(cut, &loop);
    ASSERT_EQ(fast.code, plain.code) << "cut at " << n;
    ASSERT_TRUE(fast.totals == plain.totals) << "cut at " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, EveryLoop,
                         ::testing::Values(SimdLoop::kBaseline, SimdLoop::kAvx2));

}  // namespace
}  // namespace rwpm
