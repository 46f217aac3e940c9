#include "hdf5/band_adding.h"

#include <algorithm>

#include "core/failure.h"
#include "hdf5/refusal.h"
#include "hdf5/stored_cells.h"

namespace rwpm::hdf5 {

namespace {

// All ones when `w` is neither the nodata nor the undetect word, else 0: a mask rather than a
// branch, which the cells' data would make the processor mispredict (bench/notes-hdf5.md).
inline uint16_t Counts(uint16_t w, uint16_t nodata, uint16_t undetect) {
  return static_cast<uint16_t>(-static_cast<uint16_t>((w != nodata) & (w != undetect)));
}

// The scan of MostAdded, each instruction set's loop compiled from it.
inline uint32_t Most(const OdimScaling& s, const uint16_t* __restrict words, size_t count) {
  uint16_t largest = 0;
  for (size_t i = 0; i < count; ++i) {
    const auto w = static_cast<uint16_t>(words[i] & Counts(words[i], s.nodata, s.undetect));
    largest = largest > w ? largest : w;
  }
  return largest * s.per_word + s.base;
}

// What a stored word adds, in 0.1 mm, in 16-bit arithmetic: the hour's largest value was checked
// to fit (RequireFits) before any is added.
struct Adds {
  explicit Adds(const OdimScaling& s)
      : per_word(static_cast<uint16_t>(s.per_word)), base(static_cast<uint16_t>(s.base)),
        nodata(s.nodata), undetect(s.undetect) {}
  uint16_t operator()(uint16_t w) const {
    return static_cast<uint16_t>((w * per_word + base) & Counts(w, nodata, undetect));
  }
  uint16_t per_word, base, nodata, undetect;
};

// The runs from `span` on whose source cells lie in the band of `count` cells from cell `first`
// of the file's grid, added from `band` into the counters of their product cells. Returns the
// first run past the band.
inline const GridSpan* AddSpans(uint16_t* counters, const uint16_t* band, size_t first,
                                size_t count, const GridSpan* span, const GridSpan* end,
                                Adds adds) {
  for (; span != end && span->source < first + count; ++span) {
    uint16_t* __restrict to = counters + span->cell;
    const uint16_t* __restrict from = band + (span->source - first);
    for (uint32_t i = 0; i < span->count; ++i) to[i] = static_cast<uint16_t>(to[i] + adds(from[i]));
  }
  return span;
}

// A band's two loops, each compiled for the baseline and, where the build has it, for AVX2.
struct BandLoops {
  uint32_t (*most)(const OdimScaling&, const uint16_t*, size_t);
  const GridSpan* (*add)(uint16_t*, const uint16_t*, size_t, size_t, const GridSpan*,
                         const GridSpan*, Adds);
};

uint32_t MostBaseline(const OdimScaling& s, const uint16_t* words, size_t count) {
  return Most(s, words, count);
}
const GridSpan* AddSpansBaseline(uint16_t* counters, const uint16_t* band, size_t first,
                                 size_t count, const GridSpan* span, const GridSpan* end,
                                 Adds adds) {
  return AddSpans(counters, band, first, count, span, end, adds);
}

#if RWPM_AVX2_LOOPS
RWPM_TARGET_AVX2 uint32_t MostAvx2(const OdimScaling& s, const uint16_t* words, size_t count) {
  return Most(s, words, count);
}
RWPM_TARGET_AVX2 const GridSpan* AddSpansAvx2(uint16_t* counters, const uint16_t* band,
                                              size_t first, size_t count, const GridSpan* span,
                                              const GridSpan* end, Adds adds) {
  return AddSpans(counters, band, first, count, span, end, adds);
}
#endif

BandLoops LoopsOf(SimdLoop loop) {
#if RWPM_AVX2_LOOPS
  if (loop == SimdLoop::kAvx2) return {MostAvx2, AddSpansAvx2};
#else
  (void)loop;
#endif
  return {MostBaseline, AddSpansBaseline};
}

}  // namespace

uint32_t MostAdded(SimdLoop loop, const OdimScaling& s, const uint16_t* words, size_t count) {
  return LoopsOf(loop).most(s, words, count);
}

void RequireFits(uint32_t most) { Require(Fits(most), io_code::kHdf5NotRw); }

void AddThroughMap(const OdimScaling& s, const uint32_t* __restrict map,
                   const uint16_t* __restrict words, uint16_t most, SumGrid& Summe) {
  const Adds adds(s);
  uint16_t* __restrict counters = Summe.BeginPass(most);
  for (size_t i = 0; i < SumGrid::kCells; ++i) {
    counters[i] = static_cast<uint16_t>(counters[i] + adds(words[map[i]]));
  }
  Summe.EndPass(most);
}

uint32_t InflateAndAdd(SimdLoop loop, const std::vector<unsigned char>& chunk,
                       const OdimGrid& grid, const OdimScaling& s,
                       const std::vector<GridSpan>& spans, std::vector<uint16_t>& band,
                       SumGrid& Summe, uint16_t guess) {
  const auto rows = static_cast<size_t>(grid.ysize), columns = static_cast<size_t>(grid.xsize);
  const size_t band_rows = std::max<size_t>(1, kBandBytes / 2 / columns);
  band.resize(band_rows * columns);
  ChunkInflater inflater(chunk);
  const BandLoops loops = LoopsOf(loop);
  const Adds adds(s);
  const GridSpan* span = spans.data();
  const GridSpan* const spans_end = span + spans.size();
  uint16_t* const counters = Summe.BeginPass(guess);
  uint32_t most = 0;
  for (size_t row = 0; row < rows; row += band_rows) {
    const size_t first = row * columns, count = std::min(band_rows, rows - row) * columns;
    inflater.Next(band.data(), count * 2);
    if (!Fits(most)) continue;  // the rest is inflated only for its checks
    most = std::max(most, loops.most(s, band.data(), count));
    if (!Fits(most)) continue;
    Summe.RaisePass(static_cast<uint16_t>(most));
    span = loops.add(counters, band.data(), first, count, span, spans_end, adds);
  }
  inflater.End();
  RequireFits(most);
  Summe.EndPass(static_cast<uint16_t>(most));
  return most;
}

}  // namespace rwpm::hdf5
