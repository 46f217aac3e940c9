/*
 * Waits and writes through poll and write; WriteAll turns to WaitUntilReady when a non-blocking
 * descriptor takes no more, then tries the same bytes again.
 */
#include "platform/fd_io.h"

#include <poll.h>
#include <unistd.h>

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

// With no descriptors poll just sleeps, for 10 ms or until a signal ends it sooner.
void WaitAMoment() { ::poll(nullptr, 0, 10); }

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (const int error_number = WaitUntilReady(fd, POLLOUT)) return error_number;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace rwpm
