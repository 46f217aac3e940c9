#include "core/ascii_hour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ascii_hour_plain.h"
#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/sum_totals.h"

namespace rwpm {
namespace {

constexpr int kSize = 900;
constexpr size_t kCells = SumGrid::kCells;

const char kHeader[] =
    "ncols 900\nnrows 900\nxllcorner -523462\nyllcorner -4658645\ncellsize 1000\n"
    "NODATA_value -1\n";

// A reading of an hour: the failure's code (0 for none) and reason, and every total.
struct Outcome {
  int32_t code = 0;
  std::string reason;
  std::vector<uint64_t> totals;
};

// The loops of the fast reading, and the plain one (no loop).
using Reading = std::optional<SimdLoop>;

Outcome Read(const Reading& reading, const std::string& text) {
  MemorySource in(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  auto Summe = std::make_unique<SumGrid>();
  AsciiHourBuffer buffer;
  Outcome outcome;
  try {
    if (reading) {
      AddAsciiHourWith(*reading, in, *Summe, buffer);
    } else {
      AddAsciiHourPlain(in, *Summe, buffer);
    }
  } catch (const EInOutError& e) {
    outcome.code = e.ErrorCode;
    outcome.reason = e.Grund;
  }
  outcome.totals = test::AllTotals(*Summe);
  return outcome;
}

// The totals that the values of a grid, rows from the north, leave: -1 and below add nothing.
std::vector<uint64_t> Model(const std::vector<int32_t>& values) {
  std::vector<uint64_t> totals(kCells);
  for (int row = 0; row < kSize; ++row) {
    for (int x = 0; x < kSize; ++x) {
      const int32_t v = values[static_cast<size_t>(row) * kSize + static_cast<size_t>(x)];
      totals[static_cast<size_t>(kSize - 1 - row) * kSize + static_cast<size_t>(x)] =
          v > 0 ? static_cast<uint64_t>(v) : 0;
    }
  }
  return totals;
}

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Below(uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state_ >> 33) % n);
  }

 private:
  uint64_t state_;
};

// Values as the real hours have them, mostly -1 and small numbers, with every width up to
// 65535 mixed in.
std::vector<int32_t> RandomValues(Random& random) {
  std::vector<int32_t> values(kCells);
  for (int32_t& v : values) {
    const uint32_t kind = random.Below(100);
    if (kind < 30) v = -1;
    else if (kind < 70) v = static_cast<int32_t>(random.Below(10));
    else if (kind < 85) v = static_cast<int32_t>(random.Below(100));
    else if (kind < 93) v = static_cast<int32_t>(random.Below(1000));
    else if (kind < 98) v = static_cast<int32_t>(random.Below(10000));
    else v = static_cast<int32_t>(random.Below(65536));
  }
  return values;
}

// How the values are written: the line end, and how often (in a thousand separators) a
// separator is a run of blanks, a tab, or a value has leading zeros.
struct Style {
  const char* line_end;
  int odd_per_mille;
};

std::string GridText(const std::vector<int32_t>& values, const Style& style, Random& random) {
  std::string text;
  for (const char c : std::string(kHeader)) text += c == '\n' ? style.line_end : std::string(1, c);
  const char* const odd_separators[] = {"  ", "\t", " \t ", "       "};
  for (size_t row = 0; row < kSize; ++row) {
    for (size_t x = 0; x < kSize; ++x) {
      const int32_t v = values[row * kSize + x];
      const auto odd = [&] { return static_cast<int>(random.Below(1000)) < style.odd_per_mille; };
      if (x > 0) text += odd() ? odd_separators[random.Below(4)] : " ";
      if (v >= 0 && odd()) text += "00";
      text += std::to_string(v);
    }
    text += style.line_end;
  }
  return text;
}

class EveryLoop : public ::testing::TestWithParam<SimdLoop> {
 protected:
  void SetUp() override {
    if (!HasSimdLoop(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
  }
};

// Grids of every width of value, written the plain way and the odd ways that the fast loop
// leaves to the plain reading (tabs, runs of blanks, leading zeros, CR LF), with blocks ending
// wherever the text puts them: the totals are the model's and the plain reading's.
TEST_P(EveryLoop, RandomGridsGiveThePlainReadingsTotals) {
  const Style styles[] = {{"\n", 0}, {"\r\n", 0}, {"\n", 20}, {"\r\n", 300}};
  Random random(29);
  for (const Style& style : styles) {
    const std::vector<int32_t> values = RandomValues(random);
    const std::string text = GridText(values, style, random);
    const Outcome fast = Read(GetParam(), text);
    ASSERT_EQ(fast.code, 0) << fast.reason;
    ASSERT_EQ(fast.totals, Model(values)) << "odd separators " << style.odd_per_mille;
    const Outcome plain = Read(std::nullopt, text);
    ASSERT_EQ(plain.totals, fast.totals);
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, EveryLoop,
                         ::testing::Values(SimdLoop::kBaseline, SimdLoop::kAvx2));

}  // namespace
}  // namespace rwpm
