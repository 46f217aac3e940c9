// Result files on Linux.
//
// The file that appears is the one a plain create by this user would have made: it belongs to
// the user who runs the program; a new file gets the mode 0666 less the umask (or the directory's
// default ACL); a file that replaces an older one of the same user keeps that file's mode and
// group. An older file of another user gives nothing to the new one (a file planted in a shared
// directory must not make the planter the owner of the result, or give it the planter's mode),
// and where the kernel refuses a plain create over it (fs.protected_regular in a sticky
// directory) the program refuses too.
//
// While the values are written the file has no name: it is made with O_TMPFILE in the result's
// directory, so that no way the process can end, SIGKILL included, leaves it behind. At the
// commit it is linked under a temporary name and at once put under its own, with every signal
// held back in between. A file system without O_TMPFILE gets a named temporary file instead
// (`.rw_period_mean-*.tmp`); every signal whose default action ends the process is then caught
// while it exists (unless it is ignored or handled already), and the handler removes it and lets
// the signal end the process as it would have.
//
// SIGKILL and a crash of the machine can still leave temporary names behind. Every file under
// one is held under a lock (flock) for as long as its writer lives: the new file from its
// creation, an older file from before it is exchanged under a temporary name. The next run that
// writes a result into the directory removes every temporary file of its user's, with no other
// name, that nobody holds, so that it tells an abandoned file from another live run's.
//
// The commit puts each file under its name with an exchange where an older file exists, so that
// until the directory is on the disk every step can be taken back: a failure at any of them
// leaves the older files as they were.
#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/fd_io.h"
#include "platform/os_error.h"
#include "platform/paths.h"

namespace rwpm {

struct OutputFileState {
  int fd = -1;
  int lock_fd = -1;        // keeps the file's lock once `fd` is closed
  int older_fd = -1;       // an older file of the name, locked while it has the temporary name
  int dir_fd = -1;         // the directory, so that every step stays in it if its path changes
  std::string name;        // the last component of the path
  std::string temp_name;   // a temporary name in the directory while one exists
  int pending_slot = -1;   // its entry for the signal handler
  bool unnamed = false;    // made with O_TMPFILE: no name until the commit links it
  enum class Placed { kNo, kExchanged, kIntoFreeName, kOverOlder } placed = Placed::kNo;
  mode_t mode = 0;         // the permissions the file gets
};

namespace {

// What the signal handler needs, in memory it may touch: directory descriptors and names of
// fixed size, so that removing a file is one unlinkat, which is async-signal-safe. The program
// holds at most kMostUncommittedFiles at once.
struct PendingTemp {
  int dir_fd = -1;
  char name[64] = {};
  volatile sig_atomic_t armed = 0;
};
constexpr int kMaxPending = kMostUncommittedFiles;
PendingTemp g_pending[kMaxPending];
struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};
int g_armed_count = 0;

// The signals whose default action is to ignore, stop or continue; SIGKILL and SIGSTOP cannot be
// caught. Every other signal ends the process by default.
bool EndsTheProcess(int signal_number) {
  switch (signal_number) {
    case SIGKILL: case SIGSTOP: case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN:
    case SIGTTOU: case SIGURG: case SIGWINCH:
      return false;
    default:
      return true;
  }
}

extern "C" void RemoveTempsAndStop(int signal_number) {
  for (PendingTemp& p : g_pending) {
    if (p.armed) unlinkat(p.dir_fd, p.name, 0);
  }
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

void InstallHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (!EndsTheProcess(s)) continue;
    struct sigaction current {};
    // The C library keeps a few real-time signals for itself and refuses them.
    if (sigaction(s, nullptr, &current) != 0) continue;
    // A signal that is ignored (nohup, a background job) or handled by someone else stays so.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTempsAndStop;
    sigfillset(&action.sa_mask);
    if (sigaction(s, &action, &g_previous[s]) == 0) g_installed[s] = true;
  }
}

void RestoreHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (!g_installed[s]) continue;
    sigaction(s, &g_previous[s], nullptr);
    g_installed[s] = false;
  }
}

// Keeps every signal away while temporary names and their existence on disk change together,
// so that the handler never removes a file that is not ours or misses one that is, and a commit
// is never cut between its steps.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Call with the signals blocked.
int ArmPending(int dir_fd, const std::string& name) {
  for (int i = 0; i < kMaxPending; ++i) {
    PendingTemp& p = g_pending[i];
    if (p.armed) continue;
    if (g_armed_count++ == 0) InstallHandlers();
    p.dir_fd = dir_fd;
    std::memcpy(p.name, name.c_str(), name.size() + 1);
    p.armed = 1;
    return i;
  }
  return -1;  // more files than the program ever writes at once: they stay uncovered
}

// Call with the signals blocked.
void DisarmPending(int& slot) {
  if (slot < 0) return;
  g_pending[slot].armed = 0;
  slot = -1;
  if (--g_armed_count == 0) RestoreHandlers();
}

// Temporary names: the prefix, eight lower-case hexadecimal digits, the suffix.
constexpr std::string_view kTempPrefix = ".rw_period_mean-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 8;

// A name that no other run is likely to pick at the same moment; O_EXCL settles the rest.
std::string TempNameCandidate(unsigned attempt) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long mix = static_cast<unsigned long>(now.tv_nsec) * 2654435761UL ^
                            static_cast<unsigned long>(getpid()) << 16 ^ attempt * 40503UL;
  char digits[kTempDigits + 1];
  std::snprintf(digits, sizeof digits, "%08lx", mix & 0xffffffffUL);
  return std::string(kTempPrefix) + digits + std::string(kTempSuffix);
}

bool IsTempName(std::string_view name) {
  if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size()) return false;
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  if (name.substr(kTempPrefix.size() + kTempDigits) != kTempSuffix) return false;
  const std::string_view digits = name.substr(kTempPrefix.size(), kTempDigits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Takes the lock that tells a live writer's file from an abandoned one, without waiting. Where
// the file system has no locks, nobody can take one, and no run takes such a file for abandoned.
bool Hold(int fd, int how) {
  while (flock(fd, how | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file under `name` in the directory.
bool StillNamed(int dir_fd, const char* name, int fd) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(held, named);
}

// A named temporary file just made is ours once it is locked and still under its name: a run
// cleaning up may have taken it between its creation and the lock.
bool Claim(int dir_fd, const std::string& name, int fd) {
  if (!Hold(fd, LOCK_EX) && errno == EWOULDBLOCK) return false;
  return StillNamed(dir_fd, name.c_str(), fd);
}

// Opens a file to lock it, with the first access its mode allows (an exclusive lock over NFS
// needs write access), never through a link and never waiting on a pipe. -1 when none does.
int OpenToLock(int dir_fd, const char* name, std::initializer_list<int> accesses) {
  for (const int access : accesses) {
    const int fd =
        openat(dir_fd, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
  }
  return -1;
}

// What a run of this user leaves under a temporary name: a regular file of its own, of that one
// name. A file of another user (in a shared directory without the sticky bit, which lets anyone
// remove anything) or one with another name as well (a hard link planted under ours) is not.
bool LeftByUs(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
}

// Removes the temporary file `name` of the directory when it is one of ours that nobody holds.
// Anything else under such a name (a link, a directory, another user's file, a file a live run
// holds) stays. Locked, the file can be taken neither by its writer nor by another run cleaning
// up, so the name checked is the name removed.
void RemoveIfAbandoned(int dir_fd, const char* name) {
  struct stat named {};
  if (fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !LeftByUs(named)) return;
  const int fd = OpenToLock(dir_fd, name, {O_RDWR, O_RDONLY, O_WRONLY});
  if (fd < 0) return;
  struct stat held {};
  if (Hold(fd, LOCK_EX) && fstat(fd, &held) == 0 && LeftByUs(held) &&
      StillNamed(dir_fd, name, fd)) {
    unlinkat(dir_fd, name, 0);
  }
  close(fd);
}

// The temporary files that runs ended by SIGKILL or a crash left in the directory. What can't be
// listed, opened or removed stays; nothing here fails the run.
void RemoveAbandonedTemps(int dir_fd) {
  const int list_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* const dir = fdopendir(list_fd);
  if (dir == nullptr) {
    close(list_fd);
    return;
  }
  // Removing an entry already listed changes nothing of what the listing brings next.
  while (const dirent* entry = readdir(dir)) {
    if (IsTempName(entry->d_name)) RemoveIfAbandoned(dir_fd, entry->d_name);
  }
  closedir(dir);
}

// Creating a file reports ENOENT when its directory is missing; the program's users know that
// as "path not found", the code that a missing directory has everywhere else.
int CreateErrno(int error_number) { return error_number == ENOENT ? ENOTDIR : error_number; }

// An unnamed file gets its name through its entry in /proc, which a process without /proc lacks.
std::string ProcLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool ProcLinkReachable(int fd) {
  struct stat st {};
  return stat(ProcLink(fd).c_str(), &st) == 0;
}

// Gives an unnamed file its temporary name. Call with the signals blocked. Returns 0 or the errno.
int Link(OutputFileState& s) {
  if (!s.unnamed) return 0;
  const std::string source = ProcLink(s.fd);
  for (unsigned attempt = 0;; ++attempt) {
    const std::string candidate = TempNameCandidate(attempt);
    if (linkat(AT_FDCWD, source.c_str(), s.dir_fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      s.temp_name = candidate;
      return 0;
    }
    if (errno != EEXIST || attempt >= 100) return errno;
  }
}

void RemoveTemp(OutputFileState& s) {
  if (s.temp_name.empty()) return;
  SignalsBlocked blocked;
  unlinkat(s.dir_fd, s.temp_name.c_str(), 0);
  DisarmPending(s.pending_slot);
  s.temp_name.clear();
}

void CloseIfOpen(int& fd) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
}

void Discard(OutputFileState& s) {
  // The temporary name goes before the locks that keep other runs off it.
  RemoveTemp(s);
  CloseIfOpen(s.fd);
  CloseIfOpen(s.lock_fd);
  CloseIfOpen(s.older_fd);
  CloseIfOpen(s.dir_fd);
  s.placed = OutputFileState::Placed::kNo;
  s.unnamed = false;
}

int32_t Fail(OutputFileState& s, int error_number) {
  Discard(s);
  return IoCodeFromSystemError(error_number);
}

// What an older file of the name hands on, found with the checks a plain create would make.
struct Older {
  bool exists = false;
  struct stat st {};
};

// 0 or the errno that refuses the name.
int InspectOlder(const OutputFileState& s, Older& older) {
  struct stat st {};
  if (fstatat(s.dir_fd, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A rename would replace a link, a device or a pipe by a file instead of writing into it.
  if (!S_ISREG(st.st_mode)) return EACCES;
  // Opening it as a plain create would (O_CREAT, without O_TRUNC nothing changes) lets the kernel
  // make its own checks: that the file may be written, and, in a sticky directory, that another
  // user's file may be created over (fs.protected_regular).
  const int probe = openat(s.dir_fd, s.name.c_str(),
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (probe < 0) return errno;
  const int stat_error = fstat(probe, &older.st) == 0 ? 0 : errno;
  close(probe);
  older.exists = stat_error == 0;
  return stat_error;
}

int32_t OpenFile(OutputFileState& s, const std::string& path, const OutputFileState* like) {
  Discard(s);
  if (HoldsNul(path)) return IoCodeInvalidName();

  const size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  s.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (s.name.empty()) return IoCodeFromSystemError(EISDIR);

  s.dir_fd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (s.dir_fd < 0) return Fail(s, CreateErrno(errno));

  Older older;
  if (const int error = InspectOlder(s, older)) return Fail(s, error);
  if (like == nullptr) RemoveAbandonedTemps(s.dir_fd);

  // Mode 0666 lets the kernel apply the umask (or the directory's default ACL) as it does for
  // a plain create.
  s.fd = openat(s.dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (s.fd >= 0 && ProcLinkReachable(s.fd)) {
    s.unnamed = true;
    Hold(s.fd, LOCK_EX);  // before it gets a name
  } else if (s.fd >= 0) {
    close(s.fd);
    s.fd = -1;
  } else if (errno != EOPNOTSUPP && errno != EISDIR) {
    // EISDIR: a kernel that knows no O_TMPFILE takes it as O_DIRECTORY.
    return Fail(s, CreateErrno(errno));
  }
  for (unsigned attempt = 0; !s.unnamed; ++attempt) {
    const std::string candidate = TempNameCandidate(attempt);
    SignalsBlocked blocked;
    const int fd =
        openat(s.dir_fd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 && Claim(s.dir_fd, candidate, fd)) {
      s.fd = fd;
      s.temp_name = candidate;
      s.pending_slot = ArmPending(s.dir_fd, candidate);
      break;
    }
    if (fd >= 0) {
      close(fd);  // the run cleaning up that took it removes it
      errno = EEXIST;
    }
    if (errno != EEXIST || attempt >= 100) return Fail(s, CreateErrno(errno));
  }

  if (like != nullptr) {
    if (fchmod(s.fd, like->mode) != 0) return Fail(s, errno);
  } else if (older.exists && older.st.st_uid == geteuid()) {
    // The group can be kept where the user belongs to it; otherwise the new file's is as good.
    if (fchown(s.fd, static_cast<uid_t>(-1), older.st.st_gid) != 0) {
      // Not an error: the content and the mode are what matter.
    }
    if (fchmod(s.fd, older.st.st_mode & 07777) != 0) return Fail(s, errno);
  }
  struct stat made {};
  if (fstat(s.fd, &made) != 0) return Fail(s, errno);
  s.mode = made.st_mode & 07777;
  return 0;
}

// An older file is exchanged under the temporary name held under a shared lock, so that a run
// cleaning up leaves it to this one until it is removed or put back. One that can't be opened or
// locked (another program's exclusive lock) is exchanged all the same.
void HoldOlder(OutputFileState& s) {
  CloseIfOpen(s.older_fd);
  s.older_fd = OpenToLock(s.dir_fd, s.name.c_str(), {O_RDONLY, O_WRONLY});
  if (s.older_fd >= 0) Hold(s.older_fd, LOCK_SH);
}

// Puts the temporary file under its name: exchanged with an older file, which keeps the
// temporary name until the commit is safe, or into a free name. Another run may take or free the
// name between the look and the rename; each call then looks again. A file system that takes
// neither flag (EINVAL; NFS, for one) gets a plain rename, which cannot be taken back over an
// older file. Returns 0 or the errno.
int Place(OutputFileState& s) {
  using Placed = OutputFileState::Placed;
  for (int attempt = 0;; ++attempt) {
    struct stat now {};
    bool older = false;
    if (fstatat(s.dir_fd, s.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) {
      // Something may have taken the name since Open; it must not be replaced.
      if (S_ISDIR(now.st_mode)) return EISDIR;
      if (!S_ISREG(now.st_mode)) return EACCES;
      older = true;
    } else if (errno != ENOENT) {
      return errno;
    }
    if (older) HoldOlder(s);
    const unsigned flags = older ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    int result = renameat2(s.dir_fd, s.temp_name.c_str(), s.dir_fd, s.name.c_str(), flags);
    bool plain = false;
    if (result != 0 && errno == EINVAL) {
      plain = true;
      result = renameat(s.dir_fd, s.temp_name.c_str(), s.dir_fd, s.name.c_str());
    }
    if (result == 0) {
      if (older && !plain) {
        s.placed = Placed::kExchanged;
        return 0;
      }
      s.placed = older ? Placed::kOverOlder : Placed::kIntoFreeName;
      DisarmPending(s.pending_slot);
      s.temp_name.clear();
      return 0;
    }
    const bool raced = !plain && ((older && errno == ENOENT) || (!older && errno == EEXIST));
    if (!raced || attempt >= 8) return errno;
  }
}

// Takes back a Place: the older file returns under the name, or the name is free again.
void Unplace(OutputFileState& s) {
  using Placed = OutputFileState::Placed;
  if (s.placed == Placed::kExchanged) {
    renameat2(s.dir_fd, s.temp_name.c_str(), s.dir_fd, s.name.c_str(), RENAME_EXCHANGE);
  } else if (s.placed == Placed::kIntoFreeName) {
    unlinkat(s.dir_fd, s.name.c_str(), 0);
  }
  s.placed = Placed::kNo;
}

// The renames reach the disk with the directory. A directory that cannot be opened for reading
// (mode -wx) leaves only that guarantee out. Returns 0 or the errno.
int SyncDirectory(int dir_fd) {
  const int dir = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno == EACCES ? 0 : errno;
  const int error = fsync(dir) == 0 ? 0 : errno;
  close(dir);
  return error;
}

// Flushes the file to the disk. Returns 0 or the errno.
int Flush(const OutputFileState& s) {
  while (fsync(s.fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Returns 0 or the errno.
int Close(OutputFileState& s) {
  const int fd = s.fd;
  s.fd = -1;
  // The lock stays with another descriptor of the same open file until the temporary name is gone.
  s.lock_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace

OutputFile::OutputFile() : state_(new OutputFileState) {}

OutputFile::~OutputFile() { Discard(*state_); }

int32_t OutputFile::Open(const std::string& path) { return OpenFile(*state_, path, nullptr); }

int32_t OutputFile::OpenBeside(const std::string& path, const OutputFile& main) {
  return OpenFile(*state_, path, main.state_.get());
}

int32_t OutputFile::Write(const char* data, size_t size) {
  OutputFileState& s = *state_;
  if (s.fd < 0) return IoCodeFromSystemError(EBADF);
  if (const int error_number = WriteAll(s.fd, data, size)) return Fail(s, error_number);
  return 0;
}

int32_t OutputFile::Commit() { return CommitTogether({this}); }

int32_t CommitTogether(std::initializer_list<OutputFile*> files) {
  const auto fail_all = [&files](int error_number) {
    for (OutputFile* f : files) Discard(*f->state_);
    return IoCodeFromSystemError(error_number);
  };
  for (OutputFile* f : files) {
    if (f->state_->fd < 0) return fail_all(EBADF);
  }
  for (OutputFile* f : files) {
    if (const int error = Flush(*f->state_)) return fail_all(error);
  }
  // From the first name to the last step no signal may cut in: the handlers cover no linked file,
  // and a half-done commit is taken back only here.
  SignalsBlocked blocked;
  for (OutputFile* f : files) {
    if (const int error = Link(*f->state_)) return fail_all(error);
  }
  for (OutputFile* f : files) {
    if (const int error = Close(*f->state_)) return fail_all(error);
  }
  const auto take_back = [&files](const OutputFile* const* end) {
    for (const OutputFile* const* f = end; f != files.begin();) Unplace(*(*--f)->state_);
  };
  for (const OutputFile* const* f = files.begin(); f != files.end(); ++f) {
    if (const int error = Place(*(*f)->state_)) {
      take_back(f);
      return fail_all(error);
    }
  }
  if (const int error = SyncDirectory((*files.begin())->state_->dir_fd)) {
    take_back(files.end());
    return fail_all(error);
  }
  // The temporary names now hold the older files, which are no longer wanted.
  for (OutputFile* f : files) Discard(*f->state_);
  return 0;
}

}  // namespace rwpm
