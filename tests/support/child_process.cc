/*
 * Forks a child to run a test body and carries its report back through a pipe, beside helpers that
 * such a body can call to give up root or mount a small file system. Those helpers change the
 * calling process for good, which is why they belong inside a body given to RunInChild. They
 * return their failures as text, so a body can hand that text on as its own report.
 */
#include "support/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace rwpm::test {
namespace {

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

}  // namespace

ChildResult RunInChild(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(pipe_fds[0]);
    std::string report;
    try {
      report = body();
    } catch (const std::exception& e) {
      report = std::string("exception: ") + e.what();
    } catch (...) {
      report = "exception";
    }
    size_t done = 0;
    while (done < report.size()) {
      // A write may take just part of the report, so the loop goes on from `done`; an error ends
      // it and leaves the report short.
      const ssize_t n = write(pipe_fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // pipe.
  close(pipe_fds[1]);
  ChildResult result;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.report.append(buf, static_cast<size_t>(n));
  }
  // The pipe is drained before the wait: a child whose report is larger than the pipe holds would
  // block in write and never exit.
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string BecomeUnprivileged() {
  if (geteuid() != 0) return "";
  const uid_t nobody = 65534;
  // The order matters: groups and gid are changed while the process still has root's rights, since
  // giving up the uid takes those rights away.
  if (setgroups(0, nullptr) != 0) return std::string("setgroups: ") + strerror(errno);
  if (setresgid(nobody, nobody, nobody) != 0) return std::string("setresgid: ") + strerror(errno);
  if (setresuid(nobody, nobody, nobody) != 0) return std::string("setresuid: ") + strerror(errno);
  return "";
}

std::string MountSmallTmpfs(const std::string& dir, size_t bytes) {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + strerror(errno);
  } else {
    // The ids are read before unshare, because in a new user namespace without a map they show as
    // the overflow id.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + strerror(errno);
    }
    // Map the child's own ids, so the files it makes keep their owner.
    WriteProcFile("/proc/self/setgroups", "deny");
    // The kernel refuses an unprivileged gid_map until setgroups is denied, hence that write
    // first. For uid 1000 the map is "1000 1000 1": the id inside, the id outside, and a range of
    // one.
    if (!WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return "cannot map ids in the user namespace";
    }
  }
  // Keep the mount to this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("mount --make-rprivate /: ") + strerror(errno);
  }
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("mount tmpfs: ") + strerror(errno);
  }
  return "";
}

std::vector<std::string> ListDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) throw std::runtime_error("opendir " + dir);
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  // readdir gives no particular order, so sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace rwpm::test
