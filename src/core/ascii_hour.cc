#include "core/ascii_hour.h"

#include <cstdint>

#include "core/ascii_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define RWPM_ASCII_VECTORS 1
#else
#define RWPM_ASCII_VECTORS 0
#endif
#if RWPM_AVX2_LOOPS
#include <immintrin.h>
#endif

// The row loop is written once and compiled into each loop's function, where the AVX2 loop's
// chunk can join it: left to itself, GCC keeps the loop apart, without AVX2, calling the chunk.
#if defined(__GNUC__)
#define RWPM_INLINE_INTO_CALLER [[gnu::always_inline]] inline
#else
#define RWPM_INLINE_INTO_CALLER inline
#endif

namespace rwpm {

namespace {

constexpr int kColumns = SumGrid::kColumns;
constexpr int kChunk = 16;

// A row's values as they are read, and room for what the fast loop writes past the last one.
struct RowValues {
  alignas(16) uint16_t values[kColumns + 2 * kChunk];
};

#if RWPM_ASCII_VECTORS

uint32_t Bits(__m128i lanes) { return static_cast<uint32_t>(_mm_movemask_epi8(lanes)); }

// Takes the tokens up to the first byte that is not as the fast loop reads it: a byte other than
// a digit, a blank or a minus, a second blank in a row, a minus that does not begin " -1 ", the
// fifth digit of a token. Those, and the tokens after them, are the plain reading's. A chunk
// begins with the blank after the last value read, so that each token taken is a blank and a
// value, as the plain reading takes it, and the value is the digits before the next blank.
// From the chunk's bytes as bits (`bytes` has one for each): the blanks that begin and end the
// tokens taken, 1 for none. A minus too near the chunk's end for its " -1 " to be seen is odd.
inline uint32_t TakenBlanks(uint32_t blanks, uint32_t digits, uint32_t minuses, uint32_t ones,
                            uint32_t bytes) {
  uint32_t odd = ~(blanks | digits | minuses) & bytes;
  odd |= blanks & (blanks << 1);
  odd |= minuses & ~((blanks << 1) & (ones >> 1) & (blanks >> 2));
  odd |= digits & (digits << 1) & (digits << 2) & (digits << 3) & (digits << 4);
  // The usual chunk is all tokens: its next one is known from the blanks alone, which the
  // processor can guess on, so that each chunk waits for no more than the blanks of the last.
  uint32_t taken = blanks;
  if (__builtin_expect(odd != 0, 0)) taken &= (odd & (0u - odd)) - 1;
  return taken;
}

// Sixteen bytes as bits: the blanks, digits, minuses and ones among them.
struct ByteMasks {
  uint32_t blanks, digits, minuses, ones;
};

// The bytes' masks, and the value of the digits up to every byte (16-bit lanes: bytes 0 to 7 in
// `low`, 8 to 15 in `high`), right from the fourth byte on, which has the three before it.
inline ByteMasks ReadBytes(__m128i text, __m128i& low, __m128i& high) {
  const __m128i digit_values = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(digit_values, _mm_set1_epi8(9)), digit_values);
  const __m128i minus = _mm_cmpeq_epi8(text, _mm_set1_epi8('-'));
  // The 1 of a -1 counts 0, as the minus does; a digit adds ten times the digit before it in its
  // token, and the pair before that a hundred times itself: four digits at most.
  const __m128i zero = _mm_setzero_si128();
  const __m128i value =
      _mm_andnot_si128(_mm_slli_si128(minus, 1), _mm_and_si128(digit_values, digit));
  const __m128i before = _mm_and_si128(_mm_slli_si128(value, 1), _mm_slli_si128(digit, 1));
  const __m128i twice = _mm_add_epi8(before, before);
  const __m128i eight = _mm_add_epi8(_mm_add_epi8(twice, twice), _mm_add_epi8(twice, twice));
  const __m128i pair = _mm_add_epi8(value, _mm_add_epi8(eight, twice));
  const __m128i two_before = _mm_and_si128(_mm_slli_si128(digit, 1), _mm_slli_si128(digit, 2));
  const __m128i high_pair = _mm_and_si128(_mm_slli_si128(pair, 2), two_before);
  const __m128i hundred = _mm_set1_epi16(100);
  low = _mm_add_epi16(_mm_unpacklo_epi8(pair, zero),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(high_pair, zero), hundred));
  high = _mm_add_epi16(_mm_unpackhi_epi8(pair, zero),
                       _mm_mullo_epi16(_mm_unpackhi_epi8(high_pair, zero), hundred));
  return {Bits(_mm_cmpeq_epi8(text, _mm_set1_epi8(' '))), Bits(digit), Bits(minus),
          Bits(_mm_cmpeq_epi8(text, _mm_set1_epi8('1')))};
}

// How many bits of a byte are set, for the baseline, which has no instruction for it.
struct ByteBits {
  uint8_t count[256];
  constexpr ByteBits() : count() {
    for (int i = 0; i < 256; ++i) count[i] = static_cast<uint8_t>((i & 1) + count[i / 2]);
  }
};
constexpr ByteBits kByteBits;

// The places of a byte's set bits, from the lowest, 0 past them: at most four in a byte of
// token ends, as a token and the blank after it take two bytes at least.
struct BitPlaces {
  uint8_t place[256][4];
  constexpr BitPlaces() : place() {
    for (int mask = 0; mask < 256; ++mask) {
      int to = 0;
      for (int bit = 0; bit < 8 && to < 4; ++bit) {
        if ((mask >> bit & 1) != 0) place[mask][to++] = static_cast<uint8_t>(bit);
      }
    }
  }
};
constexpr BitPlaces kBitPlaces;

// 29 bytes a chunk, from two loads of sixteen that overlap by three, so that the second one's
// values from its fourth byte on (the chunk's 16 to 28) have the bytes before them. The
// baseline's SSE2 cannot gather lanes: the values go out one by one, four for each byte of the
// chunk, whether it holds them or not, so that no branch depends on the count.
struct BaselineLoop {
  static constexpr int kBytes = 29;
  static constexpr int kSecond = kBytes - kChunk;  // where the second load begins

  static int Chunk(const unsigned char* bytes, uint16_t* out, int room, int& advance) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + kSecond));
    alignas(16) uint16_t values[2 * kChunk];
    __m128i low, high;
    // The second load's values first, so that the first's, right where both have a byte,
    // take their place.
    const ByteMasks late = ReadBytes(second, low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + kSecond), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + kSecond + 8), high);
    const ByteMasks early = ReadBytes(first, low, high);
    if ((early.blanks & 1) == 0) return 0;
    _mm_store_si128(reinterpret_cast<__m128i*>(values), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(values + 8), high);
    const auto join = [](uint32_t a, uint32_t b) {
      return a | (b >> (kChunk - kSecond)) << kChunk;
    };
    const uint32_t taken = TakenBlanks(
        join(early.blanks, late.blanks), join(early.digits, late.digits),
        join(early.minuses, late.minuses), join(early.ones, late.ones), (1u << kBytes) - 1);
    if (taken == 1) return 0;
    const uint32_t ends = (taken & ~1u) >> 1;
    const int tokens = kByteBits.count[ends & 0xFF] + kByteBits.count[ends >> 8 & 0xFF] +
                       kByteBits.count[ends >> 16 & 0xFF] + kByteBits.count[ends >> 24];
    if (tokens > room) return 0;
    // Four values for each byte of token ends, whether it has them or not, each from its own
    // entry of the table: no value waits for the one before.
    int to = 0;
    for (int piece = 0; piece < 4; ++piece) {
      const uint32_t byte = ends >> (8 * piece) & 0xFF;
      for (int i = 0; i < 4; ++i) out[to + i] = values[8 * piece + kBitPlaces.place[byte][i]];
      to += kByteBits.count[byte];
    }
    advance = 31 - __builtin_clz(taken);
    return tokens;
  }
};

#endif  // RWPM_ASCII_VECTORS

// The row's values from `column` on: runs of the fast loop's chunks while the block holds
// them, each from where the last one ended (kept in a register, as its next load waits for it),
// and the plain reading's next value where a chunk takes none.
template <class Loop>
RWPM_INLINE_INTO_CALLER void ReadRow(ascii_text::Bytes& text, uint16_t* values, int& column) {
  while (column < kColumns) {
#if RWPM_ASCII_VECTORS
    if (text.Ahead() >= Loop::kBytes) {
      const unsigned char* const from = text.Here();
      const unsigned char* const last = from + (text.Ahead() - Loop::kBytes);
      const unsigned char* at = from;
      for (int tokens = 1; tokens > 0 && at <= last;) {
        int advance = 0;
        tokens = Loop::Chunk(at, values + column, kColumns - column, advance);
        column += tokens;
        at += advance;
      }
      text.Skip(static_cast<size_t>(at - from));
      if (column == kColumns) break;
    }
#endif
    values[column++] = static_cast<uint16_t>(ascii_text::NextValue(text));
  }
}

// The row's first `count` values into its counters, the pass raised first to their largest.
inline void AddRow(const uint16_t* __restrict values, int count, uint16_t* __restrict cells,
                   SumGrid& Summe, uint16_t& most) {
  uint16_t bits = 0;
  for (int i = 0; i < count; ++i) bits = static_cast<uint16_t>(bits | values[i]);
  if (bits > most) {
    most = bits;
    Summe.RaisePass(most);
  }
  for (int i = 0; i < count; ++i) cells[i] = static_cast<uint16_t>(cells[i] + values[i]);
}

template <class Loop>
RWPM_INLINE_INTO_CALLER void AddHour(ascii_text::Bytes& text, SumGrid& Summe) {
  ascii_text::ReadHeader(text);
  RowValues row;
  uint16_t most = 0;
  uint16_t* const counters = Summe.BeginPass(most);
  for (int y = 0; y < SumGrid::kRows; ++y) {
    // The text's first row is the northern one, the counters' the southern one.
    uint16_t* const cells =
        counters + static_cast<size_t>(SumGrid::kRows - 1 - y) * SumGrid::kColumns;
    int column = 0;
    try {
      ReadRow<Loop>(text, row.values, column);
    } catch (...) {
      // The cells before the failure count, as the plain reading has added them.
      AddRow(row.values, column, cells, Summe, most);
      throw;
    }
    AddRow(row.values, kColumns, cells, Summe, most);
    ascii_text::EndRow(text, y);
  }
  Summe.EndPass(most);
  ascii_text::EndGrid(text);
}

#if RWPM_ASCII_VECTORS
void AddHourBaseline(ascii_text::Bytes& text, SumGrid& Summe) {
  AddHour<BaselineLoop>(text, Summe);
}
#else
struct PlainLoop {};
void AddHourBaseline(ascii_text::Bytes& text, SumGrid& Summe) { AddHour<PlainLoop>(text, Summe); }
#endif

#if RWPM_AVX2_LOOPS
// The shuffle that gathers the 16-bit lanes whose bits a byte sets, to the front.
struct Gathers {
  alignas(16) uint8_t control[256][16];
  constexpr Gathers() : control() {
    for (int mask = 0; mask < 256; ++mask) {
      int to = 0;
      for (int lane = 0; lane < 8; ++lane) {
        if ((mask >> lane & 1) == 0) continue;
        control[mask][to++] = static_cast<uint8_t>(2 * lane);
        control[mask][to++] = static_cast<uint8_t>(2 * lane + 1);
      }
      while (to < 16) control[mask][to++] = 0x80;
    }
  }
};
constexpr Gathers kGathers;

// The bytes of `x` moved `n` places up across both halves, zeros coming in: AVX2's byte shifts
// stay within each half.
template <int n>
RWPM_TARGET_AVX2 inline __m256i ShiftUp(__m256i x) {
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 16 - n);
}

RWPM_TARGET_AVX2 inline uint32_t Bits(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lanes));
}

// The shuffles of two sets of eight lanes, one for each half.
RWPM_TARGET_AVX2 inline __m256i Gather(uint32_t first, uint32_t second) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(kGathers.control[second]),
                             reinterpret_cast<const __m128i*>(kGathers.control[first]));
}

// Thirty-two bytes a chunk, read as ReadBytes reads sixteen: each chunk still waits for the last
// one's blanks, but every wait brings twice the tokens. A shuffle per eight lanes gathers the
// values to the front: four stores of eight lanes.
struct Avx2Loop {
  static constexpr int kBytes = 32;

  RWPM_TARGET_AVX2 static int Chunk(const unsigned char* bytes, uint16_t* out, int room,
                                    int& advance) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const uint32_t blanks = Bits(_mm256_cmpeq_epi8(text, _mm256_set1_epi8(' ')));
    if ((blanks & 1) == 0) return 0;
    const __m256i digit_values = _mm256_sub_epi8(text, _mm256_set1_epi8('0'));
    const __m256i digit =
        _mm256_cmpeq_epi8(_mm256_min_epu8(digit_values, _mm256_set1_epi8(9)), digit_values);
    const __m256i minus = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('-'));
    const uint32_t taken =
        TakenBlanks(blanks, Bits(digit), Bits(minus),
                    Bits(_mm256_cmpeq_epi8(text, _mm256_set1_epi8('1'))), 0xFFFFFFFF);
    if (taken == 1) return 0;
    const uint32_t ends = (taken & ~1u) >> 1;
    const uint32_t e0 = ends & 0xFF, e1 = ends >> 8 & 0xFF, e2 = ends >> 16 & 0xFF, e3 = ends >> 24;
    const int c0 = __builtin_popcount(e0), c1 = __builtin_popcount(e1);
    const int c2 = __builtin_popcount(e2);
    const int tokens = c0 + c1 + c2 + __builtin_popcount(e3);
    if (tokens > room) return 0;

    // ReadBytes's sums: the digit, ten times the one before, a hundred times the pair before.
    const __m256i value =
        _mm256_andnot_si256(ShiftUp<1>(minus), _mm256_and_si256(digit_values, digit));
    const __m256i twice = _mm256_add_epi8(ShiftUp<1>(value), ShiftUp<1>(value));
    const __m256i four = _mm256_add_epi8(twice, twice);
    const __m256i pair =
        _mm256_add_epi8(_mm256_add_epi8(value, twice), _mm256_add_epi8(four, four));
    const __m256i digit_before = ShiftUp<1>(digit);
    const __m256i two_before = _mm256_and_si256(digit_before, ShiftUp<1>(digit_before));
    const __m256i high_pair = _mm256_and_si256(ShiftUp<2>(pair), two_before);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i hundred = _mm256_set1_epi16(100);
    // Lanes of bytes 0 to 7 and 16 to 23, and of 8 to 15 and 24 to 31.
    const __m256i low =
        _mm256_add_epi16(_mm256_unpacklo_epi8(pair, zero),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(high_pair, zero), hundred));
    const __m256i high =
        _mm256_add_epi16(_mm256_unpackhi_epi8(pair, zero),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(high_pair, zero), hundred));
    const __m256i gathered_low = _mm256_shuffle_epi8(low, Gather(e0, e2));
    const __m256i gathered_high = _mm256_shuffle_epi8(high, Gather(e1, e3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(gathered_low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c0), _mm256_castsi256_si128(gathered_high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c0 + c1),
                     _mm256_extracti128_si256(gathered_low, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c0 + c1 + c2),
                     _mm256_extracti128_si256(gathered_high, 1));
    advance = 31 - __builtin_clz(taken);
    return tokens;
  }
};

RWPM_TARGET_AVX2 void AddHourAvx2(ascii_text::Bytes& text, SumGrid& Summe) {
  AddHour<Avx2Loop>(text, Summe);
}
#endif

}  // namespace

void AddAsciiHourWith(SimdLoop loop, ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer) {
  ascii_text::Bytes text(in, buffer);
#if RWPM_AVX2_LOOPS
  if (loop == SimdLoop::kAvx2) return AddHourAvx2(text, Summe);
#else
  (void)loop;
#endif
  AddHourBaseline(text, Summe);
}

void AddAsciiHour(ByteSource& in, SumGrid& Summe, AsciiHourBuffer& buffer) {
  AddAsciiHourWith(FastestSimdLoop(), in, Summe, buffer);
}

}  // namespace rwpm
