/*
 * Asks the processor once which cell loop it runs fastest and answers later calls from that
 * choice.
 */
#include "core/simd_loops.h"

namespace rwpm {

namespace {

SimdLoop PickLoop() {
#if RWPM_AVX2_LOOPS
  if (__builtin_cpu_supports("avx2")) return SimdLoop::kAvx2;
#endif
  return SimdLoop::kBaseline;
}

}  // namespace

SimdLoop FastestSimdLoop() {
  // Initialised on the first call, even with several threads calling.
  static const SimdLoop loop = PickLoop();
  return loop;
}

bool HasSimdLoop(SimdLoop loop) {
  switch (loop) {
    case SimdLoop::kBaseline:
      return true;
    case SimdLoop::kAvx2:
      return FastestSimdLoop() == SimdLoop::kAvx2;
  }
  return false;
}

}  // namespace rwpm
