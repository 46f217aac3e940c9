#include "platform/startup.h"

#include <clocale>
#include <csignal>

namespace rwpm {

void InitPlatform() {
  std::setlocale(LC_ALL, "");
  // A closed pipe on standard output must become a failed write (EPIPE), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace rwpm
