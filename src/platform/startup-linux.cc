#include "platform/startup.h"

#include <malloc.h>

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
}

void GiveBackFreedMemory() { malloc_trim(0); }

}  // namespace rwpm
