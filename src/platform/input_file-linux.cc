#include "platform/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_io.h"
#include "platform/os_error.h"
#include "platform/paths.h"

namespace rwpm {

namespace {

// Linux says ENOENT both for a missing file and for a missing directory on its path; the
// program's users know the second as "path not found", the code it has when a result directory
// is missing too.
int OpenErrno(const std::string& path, int error_number) {
  const size_t slash = path.rfind('/');
  if (error_number != ENOENT || slash == std::string::npos) return error_number;
  struct stat st;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ENOENT : ENOTDIR;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  if (HoldsNul(path)) return PathKind::kNone;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::kNone;
  // Only a regular file counts: a pipe or a device could block the read or never end.
  return S_ISREG(st.st_mode) ? PathKind::kRegular : PathKind::kOther;
}

struct InputFileState {
  int fd = -1;
};

InputFile::InputFile() : state_(std::make_unique<InputFileState>()) {}

InputFile::~InputFile() {
  if (state_->fd >= 0) ::close(state_->fd);
}

int32_t InputFile::Open(const std::string& path) {
  if (HoldsNul(path)) return IoCodeInvalidName();
  // The walk has seen a regular file by this name, but another program may have put a named pipe
  // or a device in its place since. Opened plainly, a pipe that nobody writes would hold the run
  // forever; opened without waiting, it is seen for what it is and refused, as its reads could
  // still wait forever on a writer that holds it open.
  for (;;) {
    state_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (state_->fd >= 0) break;
    if (errno == EWOULDBLOCK) {
      // Another program holds a lease on the file. The system has asked it to give the lease up
      // (and ends it itself after a while); the file opens once it has.
      WaitAMoment();
      continue;
    }
    if (errno != EINTR) return IoCodeFromSystemError(OpenErrno(path, errno));
  }
  struct stat st;
  int error_number = 0;
  if (::fstat(state_->fd, &st) != 0) {
    error_number = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error_number = EACCES;
  } else if (::fcntl(state_->fd, F_SETFL, 0) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    ::close(state_->fd);
    state_->fd = -1;
    return IoCodeFromSystemError(error_number);
  }
  return 0;
}

// Only this hint: asking the kernel to read ahead further made runs from a cold disk slower, as
// the kernel's own read-ahead serves a sequential read best (bench/notes.md).
void InputFile::HintSequential() { ::posix_fadvise(state_->fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

int32_t InputFile::Read(unsigned char* buffer, size_t capacity, size_t& got) {
  got = 0;
  while (got < capacity) {
    const ssize_t n = ::read(state_->fd, buffer + got, capacity - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return IoCodeFromSystemError(errno);
      if (const int error_number = WaitUntilReady(state_->fd, POLLIN)) {
        return IoCodeFromSystemError(error_number);
      }
      continue;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int32_t InputFile::Rewind() {
  if (::lseek(state_->fd, 0, SEEK_SET) != 0) return IoCodeFromSystemError(errno);
  return 0;
}

int32_t InputFile::SeekTo(uint64_t offset) {
  const auto at = static_cast<off_t>(offset);
  if (at < 0 || ::lseek(state_->fd, at, SEEK_SET) != at) return IoCodeFromSystemError(errno);
  return 0;
}

int32_t InputFile::Identify(FileIdentity& identity) const {
  struct stat st;
  if (::fstat(state_->fd, &st) != 0) return IoCodeFromSystemError(errno);
  identity.volume = static_cast<uint64_t>(st.st_dev);
  identity.file = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.written = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return 0;
}

int32_t InputFile::Close() {
  const int fd = state_->fd;
  state_->fd = -1;
  // Linux releases the descriptor even when close reports EINTR; retrying could close another
  // file's descriptor, and nothing was lost on a file only read.
  if (::close(fd) != 0 && errno != EINTR) return IoCodeFromSystemError(errno);
  return 0;
}

}  // namespace rwpm
