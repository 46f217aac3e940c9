// The RW file reading fed arbitrary file bytes, held cell by cell to the bit-string definition of
// a cell word (Radar_Unit_1's IntToBin and BinToInt, the flag bits read as a decimal number).
//
// The header's grid is held to its own reading here: the fields of the header's first read (the
// product and its time, then a capital name and its value each, the known ones of their fixed
// length), its one GP field two numbers around an "x", each with blanks before it or not;
// 1100 x 900 words lie on the sum grid 100 rows south and 80 columns east of it, other grids than
// that and 900 x 900 fail, and so does a BY field that leaves other than their area after the
// header.
//
// Input: byte 0 picks the file's shape: bit 0 pads the rest to a whole data area of the header's
// grid after its first byte 3 (with the rest's bytes over and over), less byte 1 bytes; bit 1 puts a header of more
// than one read (no byte 3 in it) in front; bit 2 asks for every cell of the grid to be checked.
// Without it only three rows are: the first, the one that holds the file's last whole cell word
// and the one after it, where a loop that stopped short or ran on would show first; an input
// then costs little more than its file's reading and adding. Byte 2 says how often the file is
// added (1, 2 or 17 times, the last crossing the sum grid's fold of its 16-bit passes). The rest
// is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_words.h"
#include "core/failure.h"
#include "core/radar_unit_1.h"
#include "core/sum_grid.h"
#include "hours/hour_content.h"
#include "mismatch.h"
#include "streams/content.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

// The grid of words that a file's header names, as the reference reads it.
struct RefGrid {
  bool placed = true;  // false: a grid that the program refuses
  size_t rows = 900;
  int row_shift = 0, column_shift = 0;  // the sum grid's row and column of its first word, from 0
  size_t Bytes() const { return 2 * rows * 900; }
};

bool Capital(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The digits at `t`'s start after any blanks, at most 12 of them: their number, and how many
// characters they took with the blanks; -1 for none or more.
std::pair<long long, size_t> Number(std::string_view t) {
  size_t i = t.find_first_not_of(' ');
  if (i == std::string_view::npos) return {-1, t.size()};
  const size_t first = i;
  long long n = 0;
  for (; i < t.size() && Digit(t[i]); ++i) {
    if (i - first < 12) n = n * 10 + (t[i] - '0');
  }
  if (i == first || i - first > 12) return {-1, i};
  return {n, i};
}

// The grid of a file whose first byte 3 is at `header` (npos: none).
RefGrid GridOf(const std::string& file, size_t header) {
  const std::string_view first_read(file.data(), std::min(file.size(), kDataBytes + 1));
  const std::string_view text = first_read.substr(0, std::min(header, first_read.size()));
  // name, then the length of its value: a fixed count, or -1 for the 3-character length of a text.
  static const std::vector<std::pair<std::string_view, int>> kKnown = {
      {"INT", 4}, {"VS", 2}, {"SW", 9}, {"PR", 5}, {"MF", 9}, {"VR", 8}, {"VV", 4}, {"U", 1},
      {"MS", -1}, {"ST", -1}};
  size_t i = 0;
  if (text.size() >= 17 && Capital(text[0]) && Capital(text[1]) &&
      std::all_of(text.begin() + 2, text.begin() + 17, Digit)) {
    i = 17;
  }
  RefGrid grid;
  int grids = 0;
  long long by = -2;  // -2: no BY field
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    if (!Capital(rest[0])) {
      ++i;
    } else if (rest.substr(0, 2) == "GP") {
      const auto [rows, rows_length] = Number(rest.substr(2));
      const size_t x = 2 + rows_length;
      if (++grids > 1 || rows < 0 || x >= rest.size() || rest[x] != 'x') return {false};
      const auto [columns, columns_length] = Number(rest.substr(x + 1));
      if (columns == 900 && rows == 1100) {
        grid = {true, 1100, -100, 80};
      } else if (columns != 900 || rows != 900) {
        return {false};
      }
      i += x + 1 + columns_length;
    } else if (rest.substr(0, 2) == "BY" && rest.size() > 2 && Digit(rest[2])) {
      const auto [n, length] = Number(rest.substr(2));
      by = n;  // -1: more digits than any length has
      i += 2 + length;
    } else {
      const auto known = std::find_if(kKnown.begin(), kKnown.end(), [&](const auto& k) {
        return rest.substr(0, k.first.size()) == k.first;
      });
      if (known == kKnown.end()) {
        while (i < text.size() && Capital(text[i])) ++i;
      } else if (known->second >= 0) {
        i += known->first.size() + static_cast<size_t>(known->second);
      } else {
        const std::string_view length = rest.substr(known->first.size(), 3);
        const auto [n, taken] = Number(length);
        if (n < 0 || taken != 3) break;
        i += known->first.size() + 3 + static_cast<size_t>(n);
      }
    }
  }
  if (by != -2 && (by < 0 || static_cast<unsigned long long>(by) != header + 1 + grid.Bytes())) {
    return {false};
  }
  return grid;
}

// The file's bytes into `file`. `file` and `pattern` keep their memory from one input to the next,
// as the memory file keeps its pages: fresh megabytes are fresh pages to fault in and clear, which
// took a third of an input's time (system time 3.2 s of 7.7 for 600 inputs, then 0.6 s of 6.3).
void FileBytes(const uint8_t* data, size_t size, std::string& file, std::string& pattern) {
  const uint8_t shape = data[0];
  const size_t cut = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  file.clear();
  if (shape & 2) file.append(kDataBytes + 1 + cut, 'H');
  file.append(rest);
  if ((shape & 1) && !file.empty()) {
    const size_t header = file.find('\x03');
    if (header != std::string::npos) {
      const size_t area = GridOf(file, header).Bytes();
      const size_t whole = header + 1 + area;
      pattern.assign(rest);
      while (file.size() < whole) {
        file += pattern;
        if (pattern.size() < whole) pattern += pattern;  // still the rest over and over
      }
      file.resize(whole - std::min(cut, area));
    }
  }
  // Bytes that begin like a compressed file or HDF5 would be read as such (the archive target
  // covers those): one more header byte keeps them a plain RW file.
  const Content content = DetectContent(reinterpret_cast<const unsigned char*>(file.data()), file.size());
  if (content != Content::kRw && content != Content::kTar) file.insert(0, 1, 'H');
}

// The loops over every cell run without the fuzzer's comparison tracing, which would cost it
// two thirds of its time and tell it nothing about the program.
#define RWPM_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// The rows to check: every one, or the first, the one of the last whole word and the next.
std::vector<int> CheckedRows(bool every_row, size_t words, const RefGrid& grid) {
  std::vector<int> rows;
  if (every_row) {
    for (int y = 1; y <= SumGrid::kRows; ++y) rows.push_back(y);
    return rows;
  }
  const int word_row = words == 0 ? 0 : static_cast<int>((words - 1) / SumGrid::kColumns);
  const int last = std::min(std::max(word_row + grid.row_shift, 0), SumGrid::kRows - 1) + 1;
  for (int y : {1, last, last + 1}) {
    if (y <= SumGrid::kRows && (rows.empty() || rows.back() < y)) rows.push_back(y);
  }
  return rows;
}

struct Difference {
  size_t cell = SumGrid::kCells;  // kCells: none
  uint64_t expected = 0, got = 0;
};

// The first cell of `rows` whose total is not what the reference says: a cell on which one of the
// first `words` of `grid` lies holds that word's value `times` over (the words from `begin` in
// `file`), any other 0.
RWPM_NO_COVERAGE Difference FirstDifference(const SumGrid& Summe, const std::vector<int>& rows,
                                            const std::string& file, size_t begin, size_t words,
                                            const RefGrid& grid, uint64_t times,
                                            const std::vector<uint32_t>& word_value) {
  uint64_t totals[SumGrid::kColumns];
  for (int y : rows) {
    Summe.RowTotals(y, totals);
    for (size_t x = 0; x < SumGrid::kColumns; ++x) {
      const long word_row = y - 1 - grid.row_shift, word_column = static_cast<long>(x) - grid.column_shift;
      const size_t i = static_cast<size_t>(word_row) * SumGrid::kColumns + static_cast<size_t>(word_column);
      uint64_t expected = 0;
      if (word_column >= 0 && word_column < SumGrid::kColumns && i < words) {
        const auto r1 = static_cast<uint8_t>(file[begin + 2 * i]);
        const auto r2 = static_cast<uint8_t>(file[begin + 2 * i + 1]);
        expected = word_value[static_cast<size_t>(r1 | r2 << 8)] * times;
      }
      const size_t cell = static_cast<size_t>(y - 1) * SumGrid::kColumns + x;
      if (totals[x] != expected) return {cell, expected, totals[x]};
    }
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The bit strings are slow, so each word's value is worked out once; the program's own value of
  // a word must agree for all of them.
  static const std::vector<uint32_t>* const kWordValue = [] {
    auto* table = new std::vector<uint32_t>(65536);
    for (uint32_t w = 0; w < 65536; ++w) {
      (*table)[w] = static_cast<uint32_t>(
          Radar_Unit_1::BitStringCellValue(w & 0xFF, static_cast<uint8_t>(w >> 8)));
      if (CellValue(static_cast<uint16_t>(w)) != (*table)[w]) std::abort();
    }
    return table;
  }();
  static const int memfd = memfd_create("rw_file_fuzz", 0);
  static SumGrid* const Summe = new SumGrid;
  static HourReaders* const readers = new HourReaders;

  static std::string* const file_buffer = new std::string;
  static std::string* const pattern = new std::string;
  FileBytes(data, size, *file_buffer, *pattern);
  const std::string& file = *file_buffer;
  // Written over the last input's file, then cut to size: the pages stay the file's.
  if (memfd < 0 || pwrite(memfd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()) ||
      ftruncate(memfd, static_cast<off_t>(file.size())) != 0) {
    std::abort();
  }
  const std::string DateiName = "/proc/self/fd/" + std::to_string(memfd);
  const int repeats = data[2] % 3 == 2 ? 17 : 1 + data[2] % 3;

  // The reference: the header up to the first byte 3, then whole cell words of its grid as far as
  // they go.
  const size_t header = file.find('\x03');
  const RefGrid grid = GridOf(file, header);
  const size_t words = header == std::string::npos || !grid.placed
                           ? 0
                           : std::min(file.size() - header - 1, grid.Bytes()) / 2;
  const bool complete = words == grid.Bytes() / 2;

  Summe->Clear();
  int32_t code = 0;
  int calls = 0;
  try {
    for (; calls < repeats; ++calls) AddHourFile(DiskFiles(), DateiName, *readers, *Summe);
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
    ++calls;
  }

  // A short file fails at its first call, as the walk would end there.
  const int32_t expected_code = header != std::string::npos && !grid.placed ? io_code::kBinaryGrid
                                : complete                                 ? 0
                                                                           : io_code::kReadPastEnd;
  if (code != expected_code) Mismatch("code", std::to_string(expected_code), std::to_string(code));
  const int expected_calls = expected_code == 0 ? repeats : 1;
  if (calls != expected_calls) {
    Mismatch("calls", std::to_string(expected_calls), std::to_string(calls));
  }
  const Difference d =
      FirstDifference(*Summe, CheckedRows(data[0] & 4, words, grid), file, header + 1, words, grid,
                      static_cast<uint64_t>(complete ? repeats : 1), *kWordValue);
  if (d.cell != SumGrid::kCells) {
    Mismatch(("cell " + std::to_string(d.cell)).c_str(), std::to_string(d.expected),
             std::to_string(d.got));
  }
  return 0;
}
