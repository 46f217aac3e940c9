#include "platform/std_streams.h"

#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace rwpm {

int32_t StdStreams::Write(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IoCodeFromSystemError(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

int32_t StdStreams::Read(char* buffer, size_t capacity, size_t& got) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return 0;
    }
    if (errno != EINTR) {
      got = 0;
      return IoCodeFromSystemError(errno);
    }
  }
}

}  // namespace rwpm
