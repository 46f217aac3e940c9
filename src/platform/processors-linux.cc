#include "platform/processors.h"

#include <sched.h>

namespace rwpm {

int UsableProcessors() {
  // A set large enough for any machine's processor numbers; taskset and cgroups narrow it.
  constexpr int kMostProcessors = 4096;
  cpu_set_t* set = CPU_ALLOC(kMostProcessors);
  if (set == nullptr) return 1;
  const size_t size = CPU_ALLOC_SIZE(kMostProcessors);
  CPU_ZERO_S(size, set);
  int count = 1;
  if (sched_getaffinity(0, size, set) == 0) count = CPU_COUNT_S(size, set);
  CPU_FREE(set);
  return count > 0 ? count : 1;
}

}  // namespace rwpm
