// The processors that the process may use.
#pragma once

namespace rwpm {

/// How many processors the process may run on (its affinity, not the machine's count), at least 1.
int UsableProcessors();

}  // namespace rwpm
