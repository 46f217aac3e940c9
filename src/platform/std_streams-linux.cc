#include "platform/std_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_wait.h"
#include "platform/os_error.h"

namespace rwpm {

int32_t StdStreams::Write(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return IoCodeFromSystemError(errno);
      // Inherited in non-blocking mode: wait for the reader.
      if (const int error_number = WaitUntilReady(STDOUT_FILENO, POLLOUT)) {
        return IoCodeFromSystemError(error_number);
      }
      continue;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

void StdStreams::WriteUnconverted(std::string_view ascii) {
  while (!ascii.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, ascii.data(), ascii.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    ascii.remove_prefix(static_cast<size_t>(n));
  }
}

int32_t StdStreams::Read(char* buffer, size_t capacity, size_t& got) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return 0;
    }
    int error_number = errno;
    if (error_number == EAGAIN || error_number == EWOULDBLOCK) {
      // Inherited in non-blocking mode: wait for the writer.
      error_number = WaitUntilReady(STDIN_FILENO, POLLIN);
      if (error_number == 0) continue;
    }
    if (error_number != EINTR) {
      got = 0;
      return IoCodeFromSystemError(error_number);
    }
  }
}

}  // namespace rwpm
