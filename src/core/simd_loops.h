// The instruction sets that the program's loops over every cell are compiled for, and the one
// that this processor runs fastest: one choice for the cell words' loop and the HDF5 hours'.
#pragma once

// Each such loop is written once, inline, and compiled again per instruction set by a wrapper
// of its own; the build targets every x86-64, the machine it runs on may have more. The AVX2
// build needs GCC's or Clang's per-function target attribute and an x86-64 target; everywhere
// else there is only the baseline. Not on Windows: GCC there cannot align the stack to 32 bytes
// (GCC bug 54412), so a spilled AVX register could fault.
#if defined(__x86_64__) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define RWPM_AVX2_LOOPS 1
#define RWPM_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define RWPM_AVX2_LOOPS 0
#endif

namespace rwpm {

enum class SimdLoop { kBaseline, kAvx2 };

/// The fastest loop that this build has and this processor runs, found once.
SimdLoop FastestSimdLoop();

/// True when this build has the loop and this processor can run it: a loop that the tests pin
/// and the benchmarks compare must be one.
bool HasSimdLoop(SimdLoop loop);

}  // namespace rwpm
