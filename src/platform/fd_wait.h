// Waiting for a descriptor of the Linux platform files: a standard stream inherited in
// non-blocking mode, or a file that another program's lease holds, is waited for, as a plain
// blocking call would wait, rather than taken for a failure.
#pragma once

namespace rwpm {

/// Waits until `fd` is ready for `events` (POLLIN, POLLOUT). Returns 0, or the errno of a
/// failed wait.
int WaitUntilReady(int fd, short events);

/// Waits a moment before a call that can't be waited for is tried again. Never fails.
void WaitAMoment();

}  // namespace rwpm
