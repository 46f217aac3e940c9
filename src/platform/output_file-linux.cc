#include "platform/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/os_error.h"

namespace rwpm {
namespace {

// The signals that end the process by default and that a user or a service manager sends to stop
// a run. Their default action leaves no chance to clean up, so while a temporary file exists a
// handler removes it and then lets the signal end the process as it would have.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// What the signal handler needs, in memory it may touch: a directory descriptor and a name of
// fixed size, so that removing the file is one unlinkat, which is async-signal-safe. Only one
// temporary file is covered at a time; the program never writes two at once.
struct PendingTemp {
  int dir_fd = -1;
  char name[64] = {};
  volatile sig_atomic_t armed = 0;
};
PendingTemp g_pending;
struct sigaction g_previous[kStopSignalCount];
bool g_installed[kStopSignalCount] = {};

extern "C" void RemoveTempAndStop(int signal_number) {
  if (g_pending.armed) unlinkat(g_pending.dir_fd, g_pending.name, 0);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
}

void InstallStopHandlers() {
  for (int i = 0; i < kStopSignalCount; ++i) {
    struct sigaction current {};
    if (sigaction(kStopSignals[i], nullptr, &current) != 0) continue;
    // A signal that is ignored (nohup, a background job) or handled by someone else stays so.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempAndStop;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
    if (sigaction(kStopSignals[i], &action, &g_previous[i]) == 0) g_installed[i] = true;
  }
}

void RestoreStopHandlers() {
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (!g_installed[i]) continue;
    sigaction(kStopSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

// Keeps the stop signals away while the temporary file's name and its existence on disk change
// together, so that the handler never removes a file that is not ours or misses one that is.
class StopSignalsBlocked {
 public:
  StopSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    for (int s : kStopSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &saved_);
  }
  ~StopSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopSignalsBlocked(const StopSignalsBlocked&) = delete;
  StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// A name that no other run is likely to pick at the same moment; O_EXCL settles the rest.
std::string TempNameCandidate(unsigned attempt) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long mix = static_cast<unsigned long>(now.tv_nsec) * 2654435761UL ^
                            static_cast<unsigned long>(getpid()) << 16 ^ attempt * 40503UL;
  char buf[40];
  std::snprintf(buf, sizeof buf, ".rw_period_mean-%08lx.tmp", mix & 0xffffffffUL);
  return buf;
}

// Creating a file reports ENOENT when its directory is missing; the program's users know that
// as "path not found", the code that a missing directory has everywhere else.
int CreateErrno(int error_number) { return error_number == ENOENT ? ENOTDIR : error_number; }

}  // namespace

OutputFile::~OutputFile() { Discard(); }

int32_t OutputFile::Fail(int error_number) {
  Discard();
  return IoCodeFromSystemError(error_number);
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_name_.empty()) {
    StopSignalsBlocked blocked;
    unlinkat(dir_fd_, temp_name_.c_str(), 0);
    g_pending.armed = 0;
    temp_name_.clear();
  }
  RestoreStopHandlers();
  if (dir_fd_ >= 0) {
    close(dir_fd_);
    dir_fd_ = -1;
  }
}

int32_t OutputFile::Open(const std::string& path) {
  Discard();
  // The system takes a path up to its first NUL; the rest would silently name another file.
  if (path.find('\0') != std::string::npos) return IoCodeInvalidName();

  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty()) return IoCodeFromSystemError(EISDIR);

  // Every later step goes through this descriptor, so the temporary file, the old file and the
  // rename all stay in the one directory even if its path is changed meanwhile.
  dir_fd_ = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return Fail(CreateErrno(errno));

  struct stat old {};
  if (fstatat(dir_fd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(old.st_mode)) return Fail(EISDIR);
    // A rename would replace a link, a device or a pipe by a file instead of writing into it.
    if (!S_ISREG(old.st_mode)) return Fail(EACCES);
    // The file must be writable, as a plain create requires; opening it tells (without O_TRUNC
    // nothing changes).
    const int probe = openat(dir_fd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return Fail(errno);
    close(probe);
    has_old_ = true;
    old_mode_ = old.st_mode & 07777;
    old_uid_ = old.st_uid;
    old_gid_ = old.st_gid;
  } else if (errno != ENOENT) {
    return Fail(errno);
  } else {
    has_old_ = false;
  }

  InstallStopHandlers();
  for (unsigned attempt = 0;; ++attempt) {
    const std::string candidate = TempNameCandidate(attempt);
    StopSignalsBlocked blocked;
    // Mode 0666 lets the kernel apply the umask (or the directory's default ACL) as it does for
    // a plain create.
    fd_ = openat(dir_fd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_name_ = candidate;
      g_pending.dir_fd = dir_fd_;
      std::memcpy(g_pending.name, candidate.c_str(), candidate.size() + 1);
      g_pending.armed = 1;
      break;
    }
    if (errno != EEXIST || attempt >= 100) return Fail(CreateErrno(errno));
  }

  if (has_old_) {
    // The owner can be kept only by a privileged process; anyone else becomes the owner, as a
    // file it had created itself.
    if (fchown(fd_, old_uid_, old_gid_) != 0) {
      // Not an error: the content is what matters.
    }
    if (fchmod(fd_, old_mode_) != 0) return Fail(errno);
  }
  return 0;
}

int32_t OutputFile::Write(const char* data, size_t size) {
  if (fd_ < 0) return IoCodeFromSystemError(EBADF);
  while (size > 0) {
    const ssize_t n = write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int32_t OutputFile::Commit() {
  if (fd_ < 0) return IoCodeFromSystemError(EBADF);
  while (fsync(fd_) != 0) {
    if (errno != EINTR) return Fail(errno);
  }
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (close(fd) != 0 && errno != EINTR) return Fail(errno);

  // Something may have taken the name since Open; a rename must not replace it.
  struct stat now {};
  if (fstatat(dir_fd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(now.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(now.st_mode)) return Fail(EACCES);
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  {
    StopSignalsBlocked blocked;
    if (renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
      return Fail(errno);
    }
    g_pending.armed = 0;
    temp_name_.clear();
  }
  // The rename reaches the disk with the directory. The result is in place already, so a
  // directory that cannot be opened for reading (mode -wx) costs only that guarantee.
  const int dir = openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  Discard();
  return 0;
}

}  // namespace rwpm
