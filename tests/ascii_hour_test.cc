#include "core/ascii_hour.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/ascii_reading.h"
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

// Reads `text` into `Summe`: the failure's code (0 for none) and reason.
Outcome ReadInto(const Reading& reading, const std::string& text, SumGrid& Summe) {
  MemorySource in(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  const test::AsciiFailure failure = test::ReadAsciiHour(reading, in, Summe);
  Outcome outcome;
  outcome.code = failure.code;
  outcome.reason = failure.reason;
  return outcome;
}

Outcome Read(const Reading& reading, const std::string& text) {
  auto Summe = std::make_unique<SumGrid>();
  Outcome outcome = ReadInto(reading, text, *Summe);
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

// A small hour: values of every kind a real hour has, -1 and up to three digits.
std::vector<int32_t> SmallValues() {
  Random random(7);
  std::vector<int32_t> values(kCells);
  for (int32_t& v : values) {
    const uint32_t kind = random.Below(10);
    v = kind < 3 ? -1 : kind < 7 ? static_cast<int32_t>(random.Below(10))
                                 : static_cast<int32_t>(random.Below(1000));
  }
  return values;
}

// Every cut of an hour within its header and first rows, and around the ends of its first
// blocks and at its end: the fast reading fails as the plain one does (the code, the reason) and
// leaves the cells that the plain one added before the cut.
TEST_P(EveryLoop, EveryCutFailsAsThePlainReadingDoes) {
  const std::vector<int32_t> values = SmallValues();
  Random random(3);
  for (const Style& style : {Style{"\n", 0}, Style{"\r\n", 100}}) {
    const std::string text = GridText(values, style, random);
    std::vector<size_t> cuts;
    for (size_t n = 0; n < 2 * 2 * kSize + 200; ++n) cuts.push_back(n);
    for (const size_t block : {size_t{1}, size_t{2}}) {
      for (size_t n = block * AsciiHourBuffer::kBytes - 40; n < block * AsciiHourBuffer::kBytes + 40; ++n)
        cuts.push_back(n);
    }
    for (size_t n = text.size() - 60; n <= text.size(); ++n) cuts.push_back(n);
    // The cuts' cells add up in one grid per reading, where a difference stays.
    auto plain_sums = std::make_unique<SumGrid>();
    auto fast_sums = std::make_unique<SumGrid>();
    for (size_t i = 0; i < cuts.size(); ++i) {
      const std::string cut = text.substr(0, cuts[i]);
      const Outcome plain = ReadInto(std::nullopt, cut, *plain_sums);
      const Outcome fast = ReadInto(GetParam(), cut, *fast_sums);
      ASSERT_EQ(fast.code, plain.code) << "cut at " << cuts[i] << ": " << fast.reason;
      ASSERT_EQ(fast.reason, plain.reason) << "cut at " << cuts[i];
      if (i % 500 == 0 || i + 1 == cuts.size()) {
        ASSERT_TRUE(test::AllTotals(*fast_sums) == test::AllTotals(*plain_sums))
            << "by the cut at " << cuts[i];
      }
    }
  }
}

// The grid's text, then `edit` applied to it.
struct Damage {
  const char* what;
  std::string (*edit)(std::string text);
  int32_t code;
  const char* reason;  // nullptr: the code's own
};

// Where row `row` (from 0, the northern one) begins in a text of kHeader and single blanks.
size_t RowStart(const std::string& text, int row) {
  size_t at = text.find("NODATA_value -1\n") + 16;
  for (int i = 0; i < row; ++i) at = text.find('\n', at) + 1;
  return at;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// The n-th value of row `row`, replaced.
std::string ValueAt(std::string text, int row, int n, const std::string& to) {
  size_t at = RowStart(text, row);
  for (int i = 0; i < n; ++i) at = text.find(' ', at) + 1;
  const size_t end = text.find_first_of(" \n", at);
  return text.replace(at, end - at, to);
}

const char kNotTheGrid[] =
    "ein Kopf, der nicht das RW-Gitter nennt (900 x 900 Zellen zu 1000 m, NODATA -1)";
const char kNoInteger[] = "ein Zellwert, der keine ganze Zahl ist";

// Damaged hours, and the forms of a sound one that are read alike: each read the same by the
// plain reading and both loops, with the cells before a failure added; a sound one gives the
// model's totals.
TEST_P(EveryLoop, DamagedHoursFailAsThePlainReadingDoes) {
  const Damage damages[] = {
      {"cut within a row", [](std::string t) { return t.substr(0, RowStart(t, 450) + 901); },
       io_code::kReadPastEnd, nullptr},
      {"cut after the minus of a -1", [](std::string t) {
         t = ValueAt(t, 450, 7, "-1");
         return t.substr(0, t.find("-1", RowStart(t, 450)) + 1);
       },
       io_code::kReadPastEnd, nullptr},
      {"cut within the header", [](std::string t) { return t.substr(0, 30); },
       io_code::kReadPastEnd, nullptr},
      {"a token that is no number", [](std::string t) { return ValueAt(t, 3, 500, "x7"); },
       io_code::kAsciiGrid, kNoInteger},
      {"a digit and a letter", [](std::string t) { return ValueAt(t, 3, 500, "12a"); },
       io_code::kAsciiGrid, kNoInteger},
      {"-2", [](std::string t) { return ValueAt(t, 3, 500, "-2"); }, io_code::kAsciiGrid,
       "ein Zellwert unter -1"},
      {"-12", [](std::string t) { return ValueAt(t, 3, 500, "-12"); }, io_code::kAsciiGrid,
       "ein Zellwert unter -1"},
      {"a minus alone", [](std::string t) { return ValueAt(t, 3, 500, "-"); },
       io_code::kAsciiGrid, kNoInteger},
      {"-1 after a digit", [](std::string t) { return ValueAt(t, 3, 500, "5-1"); },
       io_code::kAsciiGrid, kNoInteger},
      {"a fraction", [](std::string t) { return ValueAt(t, 3, 500, "1.5"); },
       io_code::kAsciiGrid, kNoInteger},
      {"65536", [](std::string t) { return ValueAt(t, 3, 500, "65536"); }, io_code::kAsciiGrid,
       "ein Zellwert über 65535"},
      {"99999 in four digits' room", [](std::string t) { return ValueAt(t, 3, 500, "99999"); },
       io_code::kAsciiGrid, "ein Zellwert über 65535"},
      {"899 rows", [](std::string t) { return t.substr(0, RowStart(t, 899)); },
       io_code::kAsciiGrid, "weniger als 900 Zeilen"},
      {"a row missing",
       [](std::string t) { return t.erase(RowStart(t, 300), RowStart(t, 301) - RowStart(t, 300)); },
       io_code::kAsciiGrid, "weniger als 900 Zeilen"},
      {"an empty line for a row",
       [](std::string t) { return t.replace(RowStart(t, 300), RowStart(t, 301) - RowStart(t, 300), "\n"); },
       io_code::kAsciiGrid, "eine Zeile mit weniger als 900 Werten"},
      {"899 values in a row",
       [](std::string t) { return t.erase(RowStart(t, 5), t.find(' ', RowStart(t, 5)) + 1 - RowStart(t, 5)); },
       io_code::kAsciiGrid, "eine Zeile mit weniger als 900 Werten"},
      {"901 values in a row", [](std::string t) { return t.insert(RowStart(t, 5), "0 "); },
       io_code::kAsciiGrid, "eine Zeile mit mehr als 900 Werten"},
      {"901 values in a row that ends in a blank, as the real ones do",
       [](std::string t) {
         t.insert(RowStart(t, 5), "0 ");
         return t.insert(RowStart(t, 6) - 1, " ");
       },
       io_code::kAsciiGrid, "eine Zeile mit mehr als 900 Werten"},
      {"901 rows", [](std::string t) { return t + t.substr(RowStart(t, 0), RowStart(t, 1) - RowStart(t, 0)); },
       io_code::kAsciiGrid, "mehr als 900 Zeilen"},
      {"values after the last row", [](std::string t) { return t + "\n\n  7\n"; },
       io_code::kAsciiGrid, "mehr als 900 Zeilen"},
      {"a lone CR for a line end", [](std::string t) { return t.replace(RowStart(t, 8) - 1, 1, "\r"); },
       io_code::kAsciiGrid, "ein Wagenrücklauf ohne Zeilenvorschub"},
      {"another corner", [](std::string t) { return Replace(t, "-523462", "-523000"); },
       io_code::kAsciiGrid, kNotTheGrid},
      {"the corner a metre off", [](std::string t) { return Replace(t, "-4658645", "-4658644"); },
       io_code::kAsciiGrid, kNotTheGrid},
      {"another cell size", [](std::string t) { return Replace(t, "cellsize 1000", "cellsize 2000"); },
       io_code::kAsciiGrid, kNotTheGrid},
      {"another NODATA value", [](std::string t) { return Replace(t, "NODATA_value -1", "NODATA_value -9999"); },
       io_code::kAsciiGrid, kNotTheGrid},
      {"901 columns", [](std::string t) { return Replace(t, "ncols 900", "ncols 901"); },
       io_code::kAsciiGrid, kNotTheGrid},
      {"an unknown key", [](std::string t) { return Replace(t, "cellsize", "dx"); },
       io_code::kAsciiGrid, "ein Kopf mit einem unbekannten Schlüssel"},
      {"a key twice", [](std::string t) { return Replace(t, "nrows", "ncols"); },
       io_code::kAsciiGrid, "ein Kopf, der einen Schlüssel zweimal nennt"},
      {"a header value that is no number", [](std::string t) { return Replace(t, "1000\n", "1e3x\n"); },
       io_code::kAsciiGrid, "ein Kopfwert, der keine Zahl ist"},
      // Sound forms.
      {"keys in other case and order",
       [](std::string t) {
         return Replace(t, "ncols 900\nnrows 900\nxllcorner -523462\nyllcorner -4658645\n",
                        "YLLCORNER   -4658645\nNRows 900\n\txllCorner -523462 \nNCOLS\t900\n");
       },
       0, ""},
      {"the corner cell's centre, other spellings",
       [](std::string t) {
         return Replace(t, "xllcorner -523462\nyllcorner -4658645\ncellsize 1000\n",
                        "xllcenter -522962.0\nyllcenter -4.658145e6\ncellsize 1.0E3\n");
       },
       0, ""},
      {"the corner within half a metre", [](std::string t) { return Replace(t, "-523462", "-523462.6"); },
       0, ""},
      {"CR LF, blanks at the row ends, no line end at the last",
       [](std::string t) {
         std::string out;
         for (const char c : t) out += c == '\n' ? std::string(" \t\r\n") : std::string(1, c);
         return out.substr(0, out.size() - 2);
       },
       0, ""},
      {"blank lines after the grid", [](std::string t) { return t + "\n \r\n\t\n"; }, 0, ""},
      {"leading zeros, 65535 and -1 at a row's ends",
       [](std::string t) {
         return ValueAt(ValueAt(ValueAt(t, 9, 899, "-1"), 9, 0, "0065535"), 9, 450, "00000000");
       },
       0, ""},
  };
  const std::vector<int32_t> values = SmallValues();
  Random random(5);
  const std::string text = GridText(values, {"\n", 0}, random);
  for (const Damage& damage : damages) {
    const std::string damaged = damage.edit(text);
    const Outcome plain = Read(std::nullopt, damaged);
    EXPECT_EQ(plain.code, damage.code) << damage.what;
    EXPECT_EQ(plain.reason, damage.reason ? damage.reason : "") << damage.what;
    const Outcome fast = Read(GetParam(), damaged);
    EXPECT_EQ(fast.code, plain.code) << damage.what;
    EXPECT_EQ(fast.reason, plain.reason) << damage.what;
    EXPECT_TRUE(fast.totals == plain.totals) << damage.what;
    if (damage.code == 0 && std::string(damage.what).find("zeros") == std::string::npos) {
      EXPECT_TRUE(fast.totals == Model(values)) << damage.what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, EveryLoop,
                         ::testing::Values(SimdLoop::kBaseline, SimdLoop::kAvx2));

}  // namespace
}  // namespace rwpm
