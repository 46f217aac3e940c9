// The ESRI ASCII hour's fast reading, with each of its loops, held to the plain one (a value at a
// time, core/ascii_hour_plain.h): the same failure, its code and reason, and the same cells.
//
// The grid is 900 x 900 values, more than a fuzzer can write, so the input is spliced into a
// sound hour whose rows are made here (900 values of -1 to 4 digits, as the real rows are). Byte
// 0 picks the hour's shape:
//   bits 0-1  where the rest goes: 0 as the text of the rows from the first on; 1 the same after
//             the sound rows that fill 60 KB, so that the end of the reader's first 64 KB block
//             falls near it; 2 as the header (its six lines), the 900 sound rows after it; 3 as
//             0, after a header in other case and order with CR LF;
//   bit 2     the sound rows after the rest: as many as make 900 with the rest's line ends, or
//             two only (a cut hour: cheap, and most of what the loops do is in the rows read);
//   bit 3     the sound rows end in a blank, as the real ones do;
//   bit 4     the sound rows end in CR LF;
//   bit 5     the read at the end of the bytes fails (the device's code) instead of ending.
// Bytes 1 and 2 are a number of blanks (0 to 8191) that pad the header's first line, so that
// the block's end moves through the rows and the rest. The rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ascii_hour.h"
#include "core/ascii_hour_plain.h"
#include "core/failure.h"
#include "core/simd_loops.h"
#include "core/sum_grid.h"
#include "mismatch.h"
#include "support/ascii_reading.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

constexpr int kSize = 900;

// The bytes in memory; at their end the read ends, or fails with `code`.
class FuzzSource final : public ByteSource {
 public:
  FuzzSource(const std::string& bytes, int32_t code) : bytes_(bytes), code_(code) {}
  int32_t Read(unsigned char* buffer, size_t capacity, size_t& got) override {
    got = std::min(capacity, bytes_.size() - taken_);
    std::memcpy(buffer, bytes_.data() + taken_, got);
    taken_ += got;
    return got < capacity ? code_ : 0;
  }

 private:
  const std::string& bytes_;
  int32_t code_;
  size_t taken_ = 0;
};

// A sound row's 900 values, separated by single blanks, without its line end: the row's number
// picks them, mostly -1 and 0 and single digits, some of two to four.
std::string SoundRow(int row) {
  uint32_t state = 2654435761u * static_cast<uint32_t>(row + 1);
  std::string text;
  for (int x = 0; x < kSize; ++x) {
    state = state * 1664525u + 1013904223u;
    const uint32_t kind = (state >> 24) % 16;
    const uint32_t digits = state >> 8;
    const long value = kind < 6    ? -1
                       : kind < 12 ? digits % 10
                       : kind < 14 ? digits % 100
                       : kind < 15 ? digits % 1000
                                   : digits % 10000;
    if (x > 0) text += ' ';
    text += std::to_string(value);
  }
  return text;
}

const std::vector<std::string>& SoundRows() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> made;
    for (int row = 0; row < kSize; ++row) made.push_back(SoundRow(row));
    return made;
  }();
  return rows;
}

std::string Header(size_t pad, bool other_form) {
  if (other_form) {
    return "NODATA_VALUE -1.0\r\nCellSize 1000\r\nNROWS   900\r\nxllcenter -522962\r\n"
           "YllCorner\t-4658645\r\nncols 900" +
           std::string(pad, ' ') + "\r\n";
  }
  return "ncols" + std::string(pad + 1, ' ') +
         "900\nnrows 900\nxllcorner -523462\nyllcorner -4658645\ncellsize 1000\n"
         "NODATA_value -1\n";
}

// The hour's text, as byte 0 shapes it.
std::string Hour(uint8_t shape, size_t pad, const std::string& rest) {
  const int where = shape & 3;
  const bool cut = (shape & 4) != 0;
  const std::string line_end = std::string((shape & 8) ? " " : "") + ((shape & 16) ? "\r\n" : "\n");
  const std::vector<std::string>& rows = SoundRows();
  std::string text = where == 2 ? rest : Header(pad, where == 3);
  int row = 0;
  if (where == 1) {
    const size_t fill = Header(0, false).size() + 60 * 1024;
    for (size_t at = text.size() - pad; at + rows[static_cast<size_t>(row)].size() < fill; ++row) {
      at += rows[static_cast<size_t>(row)].size() + line_end.size();
      text += rows[static_cast<size_t>(row)] + line_end;
    }
  }
  if (where != 2) {
    text += rest;
    for (const char c : rest) row += c == '\n';
  }
  const int last = cut ? std::min(row + 2, kSize) : kSize;
  for (; row < last; ++row) text += rows[static_cast<size_t>(row)] + line_end;
  return text;
}

using Outcome = test::AsciiFailure;

// The hour read into `Summe` (cleared first) by a loop of the fast reading, or the plain one.
Outcome Read(const std::string& text, int32_t read_code, const SimdLoop* loop, SumGrid& Summe) {
  Summe.Clear();
  FuzzSource in(text, read_code);
  return test::ReadAsciiHour(loop != nullptr ? std::optional<SimdLoop>(*loop) : std::nullopt, in,
                             Summe);
}

std::string Show(const Outcome& o) {
  return "code " + std::to_string(o.code) + " (" + o.reason + ")";
}

// Ends the run at the first cell whose totals differ, in the first `rows` rows of the text (the
// northern ones).
void CompareTotals(const char* name, const SumGrid& expected, const SumGrid& got, int rows) {
  uint64_t want[kSize], have[kSize];
  for (int row = 0; row < rows; ++row) {
    const int y = kSize - row;
    expected.RowTotals(y, want);
    got.RowTotals(y, have);
    if (std::memcmp(want, have, sizeof want) == 0) continue;
    for (int x = 0; x < kSize; ++x) {
      if (want[x] == have[x]) continue;
      const std::string cell = "cell " + std::to_string(x + 1) + "," + std::to_string(y) + ": ";
      Mismatch(name, cell + std::to_string(want[x]), cell + std::to_string(have[x]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t shape = data[0];
  const size_t pad = (data[1] | static_cast<size_t>(data[2]) << 8) % 8192;
  const int32_t read_code = (shape & 32) ? kDeviceError : 0;
  const std::string text =
      Hour(shape, pad, std::string(reinterpret_cast<const char*>(data) + 3, size - 3));

  // Two grids for every input: made once, as a grid is megabytes.
  static const std::unique_ptr<SumGrid> plain_sums = std::make_unique<SumGrid>();
  static const std::unique_ptr<SumGrid> fast_sums = std::make_unique<SumGrid>();
  const Outcome plain = Read(text, read_code, nullptr, *plain_sums);
  // A cut hour is compared in as many rows as its text has lines: the rest are empty in both.
  const int rows =
      (shape & 4)
          ? std::min<int>(kSize, static_cast<int>(std::count(text.begin(), text.end(), '\n')))
          : kSize;
  for (const SimdLoop loop : {SimdLoop::kBaseline, SimdLoop::kAvx2}) {
    if (!HasSimdLoop(loop)) continue;
    const Outcome fast = Read(text, read_code, &loop, *fast_sums);
    const char* const name = loop == SimdLoop::kBaseline ? "baseline loop" : "AVX2 loop";
    if (fast.code != plain.code || fast.reason != plain.reason) {
      Mismatch(name, Show(plain), Show(fast));
    }
    CompareTotals(name, *plain_sums, *fast_sums, rows);
  }
  return 0;
}
