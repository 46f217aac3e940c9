#include "cell_words.h"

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

// One pass over `count` words. The store is unconditional and the pointers are restrict, so that
// GCC's cheap vectoriser at -O2 takes the loop: eight cells per SSE2 instruction group.
inline void AddWords(const unsigned char* __restrict data, size_t count,
                     uint16_t* __restrict counters) {
  for (size_t i = 0; i < count; ++i) {
    counters[i] = static_cast<uint16_t>(counters[i] + CellValue(LittleEndianWord(data + 2 * i)));
  }
}

}  // namespace

void AddCellWords(const unsigned char* data, size_t count, SumGrid& Summe) {
  uint16_t* counters = Summe.BeginPass();
  // A complete data area, the usual case, gets a loop of fixed length, which needs no remainder.
  if (count == SumGrid::kCells) {
    AddWords(data, SumGrid::kCells, counters);
  } else {
    AddWords(data, count, counters);
  }
}

}  // namespace rwpm
