// The result raster's text against a plain formatting of the grid: the header, then every cell's
// total divided by the day count and truncated, in decimal with one space after it, from the
// northern row to the southern and west to east within a row.
//
// Input: byte 0 picks the day count (its low 7 bits modulo 3): from byte 1 as a signed 8-bit
// number (0 and negative ones included), from bytes 1 to 4 as a signed 32-bit one, or 1. Its top
// bit asks for the whole text. Without it the records' cells fall in the northern kFirstRows
// rows, the first piece of text (a megabyte, 0.6 of a grid of small values) fails as on a full
// disk, the run must stop there with the write's code, and only that piece is compared. Then
// records of 12 bytes: a cell (3 bytes, taken modulo the grid's size, or the northern rows'), a
// shape (1 byte) and a total (8 bytes). The shape's low 6 bits shift the total right, so that
// totals of every length come up; with its top bit set the total becomes a multiple of the day
// count below 2^53, less the shape's bit 6: the quotients where a division in floating point
// would be the first to go wrong.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/sum_grid.h"
#include "mismatch.h"
#include "raster_writer.h"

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

// The rows that the first piece of text holds even when every value has 20 digits.
constexpr int kFirstRows = 50;
constexpr int32_t kDiskFull = 112;

// The plain formatting into `out` (room for 20 digits and a space per cell), up to the end of the
// row that reaches `limit`; returns its length. Without the sanitizers' checks of every load and
// store, which took most of its time: it is the reference, not the code under test.
__attribute__((no_sanitize("address"))) __attribute__((no_sanitize("coverage"))) size_t PlainText(
    const uint64_t* totals, int32_t days, size_t limit, char* out) {
  const size_t header = sizeof kHeader - 1;
  std::memcpy(out, kHeader, header);
  size_t pos = header;
  for (int y = SumGrid::kRows; y >= 1 && pos < limit; --y) {
    for (int x = 1; x <= SumGrid::kColumns; ++x) {
      const uint64_t total =
          totals[static_cast<size_t>(y - 1) * SumGrid::kColumns + static_cast<size_t>(x - 1)];
      // No division for the zeros that most of a grid is: it would take a third of the time.
      const uint64_t value = days > 0 && total != 0 ? total / static_cast<uint64_t>(days) : 0;
      // The digits from the last one back, then the space.
      char digits[21];
      size_t first = sizeof digits - 1;
      digits[first] = ' ';
      uint64_t rest = value;
      do {
        digits[--first] = static_cast<char>('0' + rest % 10);
        rest /= 10;
      } while (rest != 0);
      for (size_t i = first; i < sizeof digits; ++i) out[pos++] = digits[i];
    }
  }
  return pos;
}

// The position where the text first differs from `expected`, or npos. One comparison of the
// whole texts: one per cell would spend most of the input's time in the sanitizer's checks of
// each call.
size_t FirstDifference(const std::string& text, const char* expected, size_t size) {
  const size_t n = std::min(text.size(), size);
  if (std::memcmp(text.data(), expected, n) == 0) return text.size() == size ? std::string::npos : n;
  return static_cast<size_t>(std::mismatch(text.data(), text.data() + n, expected).first -
                             text.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  int32_t days = 1;
  const bool whole_text = data[0] & 0x80;
  switch ((data[0] & 0x7F) % 3) {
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
    const auto cell = static_cast<size_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16);
    constexpr size_t kNorthernRows = static_cast<size_t>(SumGrid::kRows - kFirstRows) * SumGrid::kColumns;
    const size_t index = whole_text ? cell % SumGrid::kCells
                                    : kNorthernRows + cell % (kFirstRows * SumGrid::kColumns);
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

  static std::string* const text_buffer = new std::string;
  static char* const expected_text = new char[sizeof kHeader + SumGrid::kCells * 21];
  std::string& text = *text_buffer;
  text.clear();
  bool invalid_op = false;
  int32_t code = 0;
  size_t pieces = 0;
  try {
    FormatRaster(*Summe, days, [&](const char* bytes, size_t n) {
      if (n > kRasterChunk) Mismatch("piece size", std::to_string(kRasterChunk), std::to_string(n));
      if (!whole_text && pieces > 0) Mismatch("pieces after a failed one", "none", "one more");
      ++pieces;
      text.append(bytes, n);
      return whole_text ? int32_t{0} : kDiskFull;
    });
  } catch (const EInvalidOp&) {
    invalid_op = true;
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
  }

  if (days == 0) {
    // 0 / 0 at the first cell, before anything is written.
    if (!invalid_op || !text.empty()) Mismatch("zero days", "EInvalidOp and no text", text.substr(0, 200));
  } else {
    if (invalid_op) Mismatch("failure", "none", "EInvalidOp");
    const int32_t expected_code = whole_text ? 0 : kDiskFull;
    if (code != expected_code) Mismatch("code", std::to_string(expected_code), std::to_string(code));
    const size_t limit = whole_text ? SIZE_MAX : text.size();
    const size_t length = PlainText(expected->data(), days, limit, expected_text);
    const size_t at = FirstDifference(text, expected_text, std::min(length, limit));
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
