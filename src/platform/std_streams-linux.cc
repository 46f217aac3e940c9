/*
 * Passes bytes unchanged between the callers and the process's standard descriptors, with no
 * buffer or state kept between calls; system error numbers become I/O codes before they are
 * returned.
 */
#include "platform/std_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fd_io.h"
#include "platform/os_error.h"

namespace rwpm {

int32_t StdStreams::Write(std::string_view bytes) {
  const int error_number = WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
  return error_number == 0 ? 0 : IoCodeFromSystemError(error_number);
}

void StdStreams::WriteUnconverted(std::string_view ascii) {
  WriteAll(STDOUT_FILENO, ascii.data(), ascii.size());
}

void StdError::WriteLineUnconverted(std::string_view ascii) {
  WriteAll(STDERR_FILENO, ascii.data(), ascii.size());
  // A second call, because joining the line end to the text, as WriteLine does, would allocate.
  WriteAll(STDERR_FILENO, "\n", 1);
}

void StdError::WriteLine(std::string_view bytes) {
  std::string line(bytes);
  line += '\n';
  WriteAll(STDERR_FILENO, line.data(), line.size());
}

int32_t StdStreams::Read(char* buffer, size_t capacity, size_t& got) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
    // A read of 0 bytes is a success too: `got` = 0 tells the caller that the input has ended.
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
    // EINTR, from the read or the wait, falls through to another read; a wait that fails otherwise
    // reports its own error, not EAGAIN.
    if (error_number != EINTR) {
      got = 0;
      return IoCodeFromSystemError(error_number);
    }
  }
}

}  // namespace rwpm
