// Descriptor calls of the Linux platform files that wait rather than fail: a standard stream
// inherited in non-blocking mode, or a file that another program's lease holds, is waited for,
// as a plain blocking call would wait, and a call that a signal interrupts is made again.
#pragma once

#include <cstddef>

namespace rwpm {

/// Waits until `fd` is ready for `events` (POLLIN, POLLOUT). Returns 0, or the errno of a
/// failed wait.
int WaitUntilReady(int fd, short events);

/// Waits a moment before a call that can't be waited for is tried again. Never fails.
void WaitAMoment();

/// Writes all `size` bytes to `fd`, going on after a short write, an interrupted one and, on a
/// descriptor in non-blocking mode, after waiting until it takes more. Allocates nothing.
/// Returns 0, or the errno of the write that failed.
int WriteAll(int fd, const char* data, size_t size);

}  // namespace rwpm
