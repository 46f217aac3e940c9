// The RW file reading fed arbitrary file bytes, held cell by cell to the bit-string definition of
// a cell word (Radar_Unit_1's IntToBin and BinToInt, the flag bits read as a decimal number).
//
// Input: byte 0 picks the file's shape: bit 0 pads the rest to a whole data area after its first
// byte 3 (with the rest's bytes over and over), less byte 1 bytes; bit 1 puts a header of more
// than one read (no byte 3 in it) in front; bit 2 asks for every cell of the grid to be checked.
// Without it only three rows are: the first, the one that holds the file's last whole cell word
// and the one after it, where a loop that stopped short or ran on would show first; an input
// then costs little more than its file's reading and adding. Byte 2 says how often the file is
// added (1, 2 or 17 times, the last crossing the sum grid's fold of its 16-bit passes). The rest
// is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cell_words.h"
#include "failure.h"
#include "fuzz_console.h"
#include "hours/content.h"
#include "hours/hour_content.h"
#include "radar_unit_1.h"
#include "sum_grid.h"

namespace {

using namespace rwpm;
using namespace rwpm::fuzz;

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
      const size_t whole = header + 1 + kDataBytes;
      pattern.assign(rest);
      while (file.size() < whole) {
        file += pattern;
        if (pattern.size() < whole) pattern += pattern;  // still the rest over and over
      }
      file.resize(whole - std::min(cut, kDataBytes));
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
std::vector<int> CheckedRows(bool every_row, size_t words) {
  std::vector<int> rows;
  if (every_row) {
    for (int y = 1; y <= SumGrid::kRows; ++y) rows.push_back(y);
    return rows;
  }
  const int last = words == 0 ? 1 : static_cast<int>((words - 1) / SumGrid::kColumns) + 1;
  for (int y : {1, last, last + 1}) {
    if (y <= SumGrid::kRows && (rows.empty() || rows.back() < y)) rows.push_back(y);
  }
  return rows;
}

struct Difference {
  size_t cell = SumGrid::kCells;  // kCells: none
  uint64_t expected = 0, got = 0;
};

// The first cell of `rows` whose total is not what the reference says: a cell among the first
// `words` holds its word's value `times` over (the words from `begin` in `file`), any other 0.
RWPM_NO_COVERAGE Difference FirstDifference(const SumGrid& Summe, const std::vector<int>& rows,
                                            const std::string& file, size_t begin, size_t words,
                                            uint64_t times, const std::vector<uint32_t>& word_value) {
  uint64_t totals[SumGrid::kColumns];
  for (int y : rows) {
    Summe.RowTotals(y, totals);
    for (size_t x = 0; x < SumGrid::kColumns; ++x) {
      const size_t i = static_cast<size_t>(y - 1) * SumGrid::kColumns + x;
      uint64_t expected = 0;
      if (i < words) {
        const auto r1 = static_cast<uint8_t>(file[begin + 2 * i]);
        const auto r2 = static_cast<uint8_t>(file[begin + 2 * i + 1]);
        expected = word_value[r1 | r2 << 8] * times;
      }
      if (totals[x] != expected) return {i, expected, totals[x]};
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

  // The reference: the header up to the first byte 3, then whole cell words as far as they go.
  const size_t header = file.find('\x03');
  const size_t words =
      header == std::string::npos ? 0 : std::min(file.size() - header - 1, kDataBytes) / 2;
  const bool complete = words == SumGrid::kCells;

  Summe->Clear();
  int32_t code = 0;
  int calls = 0;
  try {
    for (; calls < repeats; ++calls) AddHourFile(DateiName, *readers, *Summe);
  } catch (const EInOutError& e) {
    code = e.ErrorCode;
    ++calls;
  }

  // A short file fails at its first call, as the walk would end there.
  const int32_t expected_code = complete ? 0 : io_code::kReadPastEnd;
  if (code != expected_code) Mismatch("code", std::to_string(expected_code), std::to_string(code));
  const int expected_calls = complete ? repeats : 1;
  if (calls != expected_calls) {
    Mismatch("calls", std::to_string(expected_calls), std::to_string(calls));
  }
  const Difference d = FirstDifference(*Summe, CheckedRows(data[0] & 4, words), file, header + 1,
                                       words, complete ? repeats : 1, *kWordValue);
  if (d.cell != SumGrid::kCells) {
    Mismatch(("cell " + std::to_string(d.cell)).c_str(), std::to_string(d.expected),
             std::to_string(d.got));
  }
  return 0;
}
