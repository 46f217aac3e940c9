#include "hdf5/library_lock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace rwpm {

namespace {

// A hint to the processor that this is a wait, which spares the other thread of its core and the
// memory the lock is in.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

void SpinThenSleepMutex::lock() {
  if (mutex_.try_lock()) return;
  const auto until = std::chrono::steady_clock::now() + spin_;
  do {
    // Tried now and then rather than on every turn, each try taking the lock's line of memory.
    for (int i = 0; i < 64; ++i) Pause();
    if (mutex_.try_lock()) return;
  } while (std::chrono::steady_clock::now() < until);
  mutex_.lock();
}

SpinThenSleepMutex& LibraryLock() {
  // About one hold of the lock.
  static SpinThenSleepMutex lock(std::chrono::microseconds(300));
  return lock;
}

}  // namespace rwpm
