// The cell words of an RW data area and what each adds to its cell of the sum grid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/simd_loops.h"
#include "core/sum_grid.h"

namespace rwpm {

/// The data area: one little-endian 16-bit word per cell, row by row as the sum grid stores them.
constexpr size_t kDataBytes = 2 * SumGrid::kCells;

/// What a cell word adds to its cell. Bits are counted from 1, the least significant: the cell is
/// used only when bits 14 to 16 are all clear (the word is below 8192), and then adds the value of
/// bits 1 to 12; bit 13 has no effect.
constexpr uint16_t CellValue(uint16_t word) {
  return word < 8192 ? static_cast<uint16_t>(word % 4096) : uint16_t{0};
}

/// Adds the first `count` cell words at `data` (at most SumGrid::kCells) to the cells of Summe
/// from column 1, row 1 on, with the fastest loop that the processor runs.
void AddCellWords(const unsigned char* data, size_t count, SumGrid& Summe);

/// A data area of another grid of cell words, row by row from its southern row, and where it lies
/// on the sum grid: its column x, row y (both from 1) is the sum grid's column x + column_offset,
/// row y + row_offset. Its words outside the sum grid add nothing, and the sum grid's cells
/// outside it get nothing.
struct WordGrid {
  int rows;
  int columns;
  int row_offset;
  int column_offset;
  constexpr size_t Cells() const { return static_cast<size_t>(rows) * static_cast<size_t>(columns); }
  constexpr size_t Bytes() const { return 2 * Cells(); }
};

/// AddCellWords for the first `count` words (at most grid.Cells()) of a data area of `grid`.
void AddGridWords(const WordGrid& grid, const unsigned char* data, size_t count, SumGrid& Summe);

/// AddCellWords with a given loop, which HasSimdLoop must have confirmed; for the tests, which
/// pin every loop, and the benchmarks, which compare them.
void AddCellWordsWith(SimdLoop loop, const unsigned char* data, size_t count, SumGrid& Summe);
void AddGridWordsWith(SimdLoop loop, const WordGrid& grid, const unsigned char* data,
                      size_t count, SumGrid& Summe);

}  // namespace rwpm
