#include "platform/startup.h"

#include <malloc.h>
#include <pthread.h>

#include <clocale>
#include <csignal>

namespace rwpm {

void InitPlatform() {
  std::setlocale(LC_ALL, "");
  // A closed pipe on standard output must become a failed write (EPIPE), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // Likewise a write past the file size limit (ulimit -f) must fail with EFBIG: the default
  // action of SIGXFSZ ends the process on the spot and leaves the temporary result file behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // Blocks of a megabyte and more come from their own mappings and go back to the system when
  // freed. The C library would otherwise raise that bound to the largest block freed, and keep
  // the large images of unusual HDF5 hours in every thread's heap (370 MB for a day of them).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Each heap beyond the first reserves 64 MB of address space, and keeps what its threads free
  // for them: with one heap a run on all processors fits where one on a single processor does,
  // under an address-space limit (ulimit -v) too. The workers allocate their large buffers once
  // (mappings of their own, above), so they hardly wait for each other's lock.
  mallopt(M_ARENA_MAX, 1);
  // The workers' deepest calls (libarchive, the HDF5 library, the inflaters, whose states are on
  // the heap) take some tens of kilobytes; the default of the stack's limit, 8 MB of address
  // space each, would let fewer threads start under a limit of the address space than the
  // memory allows.
  constexpr size_t kThreadStack = 1 << 20;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) == 0) {
    if (pthread_attr_setstacksize(&attr, kThreadStack) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
}

void GiveBackFreedMemory() { malloc_trim(0); }

}  // namespace rwpm
