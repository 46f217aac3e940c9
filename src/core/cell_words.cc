#include "core/cell_words.h"

#include <algorithm>
#include <cstring>

namespace rwpm {

namespace {

// The byte order is fixed: low byte first. A memcpy of the two bytes is how the compiler sees a
// plain 16-bit load it can vectorise; combining the bytes by shifts made it shuffle them apart.
inline uint16_t LittleEndianWord(const unsigned char* bytes) {
  uint16_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = static_cast<uint16_t>(word >> 8 | word << 8);
#endif
  return word;
}

// One pass over `count` words, the only decoding loop there is: each instruction set below gets
// this same loop compiled for it. The store is unconditional and the pointers are restrict, so
// that GCC's cheap vectoriser at -O2 takes the loop: eight cells per SSE2 instruction group,
// sixteen with AVX2. Returns the bitwise or of the values added, which is at least the largest
// of them: real files stay far below 4095, so the sum grid can let their counters run for many
// more passes before it folds them than the largest values would allow (bench/notes.md).
inline uint16_t AddWords(const unsigned char* __restrict data, size_t count,
                         uint16_t* __restrict counters) {
  uint16_t bits = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t value = CellValue(LittleEndianWord(data + 2 * i));
    counters[i] = static_cast<uint16_t>(counters[i] + value);
    bits = static_cast<uint16_t>(bits | value);
  }
  return bits;
}

// A complete data area, the usual case, gets a loop of fixed length, which needs no remainder
// (810,000 is a multiple of 16), so the cheap vectoriser takes it.
inline uint16_t AddArea(const unsigned char* data, size_t count, uint16_t* counters) {
  if (count == SumGrid::kCells) return AddWords(data, SumGrid::kCells, counters);
  return AddWords(data, count, counters);
}

// Another grid's area, row by row: in each row that lies on the sum grid, the run of its words
// that does, as far as the `count` words reach.
inline uint16_t AddGridArea(const WordGrid& grid, const unsigned char* data, size_t count,
                            uint16_t* counters) {
  const int first_row = std::max(0, -grid.row_offset);
  const int end_row = std::min(grid.rows, SumGrid::kRows - grid.row_offset);
  const int first_column = std::max(0, -grid.column_offset);
  const int end_column = std::min(grid.columns, SumGrid::kColumns - grid.column_offset);
  if (first_column >= end_column) return 0;
  uint16_t bits = 0;
  for (int y = first_row; y < end_row; ++y) {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(grid.columns) +
                      static_cast<size_t>(first_column);
    if (at >= count) break;
    const size_t n = std::min(static_cast<size_t>(end_column - first_column), count - at);
    const size_t cell = static_cast<size_t>(y + grid.row_offset) * SumGrid::kColumns +
                        static_cast<size_t>(first_column + grid.column_offset);
    bits = static_cast<uint16_t>(bits | AddWords(data + 2 * at, n, counters + cell));
  }
  return bits;
}

uint16_t AddAreaBaseline(const unsigned char* data, size_t count, uint16_t* counters) {
  return AddArea(data, count, counters);
}

uint16_t AddGridBaseline(const WordGrid& grid, const unsigned char* data, size_t count,
                         uint16_t* counters) {
  return AddGridArea(grid, data, count, counters);
}

#if RWPM_AVX2_LOOPS
// Half the instructions of the baseline; the loop is bound by memory traffic, so the gain is
// smaller than that (bench/notes.md).
RWPM_TARGET_AVX2 uint16_t AddAreaAvx2(const unsigned char* data, size_t count,
                                      uint16_t* counters) {
  return AddArea(data, count, counters);
}

RWPM_TARGET_AVX2 uint16_t AddGridAvx2(const WordGrid& grid, const unsigned char* data,
                                      size_t count, uint16_t* counters) {
  return AddGridArea(grid, data, count, counters);
}
#endif

}  // namespace

void AddCellWordsWith(SimdLoop loop, const unsigned char* data, size_t count, SumGrid& Summe) {
  uint16_t* counters = Summe.BeginPass();
#if RWPM_AVX2_LOOPS
  if (loop == SimdLoop::kAvx2) return Summe.EndPass(AddAreaAvx2(data, count, counters));
#else
  (void)loop;
#endif
  Summe.EndPass(AddAreaBaseline(data, count, counters));
}

void AddGridWordsWith(SimdLoop loop, const WordGrid& grid, const unsigned char* data,
                      size_t count, SumGrid& Summe) {
  uint16_t* counters = Summe.BeginPass();
#if RWPM_AVX2_LOOPS
  if (loop == SimdLoop::kAvx2) return Summe.EndPass(AddGridAvx2(grid, data, count, counters));
#else
  (void)loop;
#endif
  Summe.EndPass(AddGridBaseline(grid, data, count, counters));
}

void AddCellWords(const unsigned char* data, size_t count, SumGrid& Summe) {
  AddCellWordsWith(FastestSimdLoop(), data, count, Summe);
}

void AddGridWords(const WordGrid& grid, const unsigned char* data, size_t count, SumGrid& Summe) {
  AddGridWordsWith(FastestSimdLoop(), grid, data, count, Summe);
}

}  // namespace rwpm
