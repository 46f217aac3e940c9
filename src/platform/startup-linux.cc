#include "platform/startup.h"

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
}

}  // namespace rwpm
