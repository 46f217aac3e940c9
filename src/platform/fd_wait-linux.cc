#include "platform/fd_wait.h"

#include <poll.h>

#include <cerrno>

namespace rwpm {

int WaitUntilReady(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  // An error or hang-up shows in the call that follows.
  return 0;
}

void WaitAMoment() { ::poll(nullptr, 0, 10); }

}  // namespace rwpm
