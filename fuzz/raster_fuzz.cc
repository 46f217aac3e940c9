// The result raster's text against a plain formatting of the grid: the header, then every cell's
// total divided by the day count and truncated, in decimal with one space after it, from the
// northern row to the southern and west to east within a row.
//
// Input: byte 0 picks the day count: from byte 1 as a signed 8-bit number (0 and negative ones
// included), from bytes 1 to 4 as a signed 32-bit one, or 1. Then records of 12 bytes: a cell
// (3 bytes, taken modulo the grid's size), a shape (1 byte) and a total (8 bytes). The shape's
// low 6 bits shift the total right, so that totals of every length come up; with its top bit
// set the total becomes a multiple of the day count below 2^53, less the shape's bit 6: the
// quotients where a division in floating point would be the first to go wrong.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "failure.h"
#include "fuzz_console.h"
#include "raster_writer.h"
#include "sum_grid.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

constexpr char kHeader[] =
    "NCOLS 900\r\nNROWS 900\r\nXLLCORNER -523,4622\r\nYLLCORNER -4658,645\r\nCELLSIZE 1\r\n"
    "NODATA_VALUE -1\r\n";

template <typename T>
T Bytes(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// The position in the text where it first differs from the plain formatting, or npos.
__attribute__((no_sanitize("coverage"))) size_t FirstDifference(
    const std::string& text, const std::vector<uint64_t>& totals, int32_t days) {
  const size_t header = sizeof kHeader - 1;
  if (text.compare(0, header, kHeader) != 0) return 0;
  size_t pos = header;
  char digits[24];
  for (int y = SumGrid::kRows; y >= 1; --y) {
    for (int x = 1; x <= SumGrid::kColumns; ++x) {
      const uint64_t total = totals[static_cast<size_t>(y - 1) * SumGrid::kColumns + (x - 1)];
      const uint64_t value = days > 0 ? total / static_cast<uint64_t>(days) : 0;
      // The digits from the last one back, then the space.
      char* first = digits + sizeof digits - 1;
      *first = ' ';
      uint64_t rest = value;
      do {
        *--first = static_cast<char>('0' + rest % 10);
        rest /= 10;
      } while (rest != 0);
      const size_t n = static_cast<size_t>(digits + sizeof digits - first);
      if (pos + n > text.size() || std::memcmp(text.data() + pos, first, n) != 0) return pos;
      pos += n;
    }
  }
  return pos == text.size() ? std::string::npos : pos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  int32_t days = 1;
  switch (data[0] % 3) {
    case 0: days = static_cast<int8_t>(data[1]); break;
    case 1: days = Bytes<int32_t>(data + 1); break;
  }
  static SumGrid* const Summe = new SumGrid;
  static std::vector<uint64_t>* const expected = new std::vector<uint64_t>(SumGrid::kCells);

  struct Cell {
    size_t index;
    uint64_t value;
  };
  std::vector<Cell> cells;
  for (size_t at = 5; at + 12 <= size; at += 12) {
    const size_t index = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % SumGrid::kCells;
    const uint8_t shape = data[at + 3];
    uint64_t value = Bytes<uint64_t>(data + at + 4) >> (shape % 64);
    if ((shape & 0x80) && days > 0) {
      const uint64_t d = static_cast<uint64_t>(days);
      value = (value % ((uint64_t{1} << 53) / d) + 1) * d - ((shape >> 6) & 1);
    }
    const int x = static_cast<int>(index % SumGrid::kColumns) + 1;
    const int y = static_cast<int>(index / SumGrid::kColumns) + 1;
    Summe->Add(x, y, value);
    (*expected)[index] += value;
    cells.push_back({index, value});
  }

  std::string text;
  bool invalid_op = false;
  try {
    FormatRaster(*Summe, days, [&](const char* bytes, size_t n) {
      if (n > kRasterChunk) Mismatch("piece size", std::to_string(kRasterChunk), std::to_string(n));
      text.append(bytes, n);
      return int32_t{0};
    });
  } catch (const EInvalidOp&) {
    invalid_op = true;
  }

  if (days == 0) {
    // 0 / 0 at the first cell, before anything is written.
    if (!invalid_op || !text.empty()) Mismatch("zero days", "EInvalidOp and no text", text.substr(0, 200));
  } else {
    if (invalid_op) Mismatch("failure", "none", "EInvalidOp");
    const size_t at = FirstDifference(text, *expected, days);
    if (at != std::string::npos) {
      Mismatch(("text at " + std::to_string(at)).c_str(), "(the plain formatting)",
               text.substr(at, 60));
    }
  }

  // Back to an all-zero grid for the next input; unsigned sums wrap back exactly.
  for (const Cell& c : cells) {
    const int x = static_cast<int>(c.index % SumGrid::kColumns) + 1;
    const int y = static_cast<int>(c.index / SumGrid::kColumns) + 1;
    Summe->Add(x, y, 0 - c.value);
    (*expected)[c.index] = 0;
  }
  return 0;
}
