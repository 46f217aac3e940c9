/*
 * Runs the program under ptrace in a forked child and calls a hook at its system call entries,
 * until the hook detaches or the program ends. One waitpid loop drives this: the first stop sets
 * the trace options, the exec event marks the program as started, and after that the hook gets a
 * Tracee filled for the current call. The Tracee's `out` points at result.out, and its close
 * callback shares the pipe descriptor with the draining code. After a detach the program runs on
 * under a time limit; the rest of its output and its status are collected last.
 */
#include "support/traced_program.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace rwpm::test {
namespace {

// Polled in steps of 10 ms, so about 2000 polls pass before the program is killed.
constexpr int kDetachedLimitMs = 20000;

}  // namespace

std::string Tracee::FdPath(int fd) const {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  // readlink adds no terminating zero, so the length has to come from `n`.
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool Tracee::SetArgument(int index, uint64_t value) {
#if defined(__x86_64__)
  // The kernel takes the fourth system call argument in r10, not in rcx as a function call does.
  // The offsets serve PTRACE_POKEUSER because the registers stand at the start of struct user.
  static constexpr size_t kOffsets[6] = {
      offsetof(user_regs_struct, rdi), offsetof(user_regs_struct, rsi),
      offsetof(user_regs_struct, rdx), offsetof(user_regs_struct, r10),
      offsetof(user_regs_struct, r8),  offsetof(user_regs_struct, r9)};
  if (index < 0 || index > 5 ||
      ptrace(PTRACE_POKEUSER, pid, reinterpret_cast<void*>(kOffsets[index]),
             reinterpret_cast<void*>(value)) != 0) {
    return false;
  }
  // Kept in step with the register, and only once the write to it has succeeded.
  args[index] = value;
  return true;
#else
  (void)index;
  (void)value;
  return false;
#endif
}

TracedResult RunProgramTraced(const std::string& input, const SyscallHook& hook,
                              const ProgramOptions& options) {
  // 65536 bytes is the usual capacity of a Linux pipe; longer input could block the write below
  // while the child is still stopped.
  if (input.size() >= 65536) throw std::invalid_argument("input must fit the pipe");
  int to_child[2], from_child[2], refused[2];
  // Close-on-exec makes a successful start close the child's end of `refused`, so the final read
  // there finds end of file instead of a message.
  if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe2(refused, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(to_child[1]);
    close(from_child[0]);
    close(refused[0]);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      const std::string why = std::string("PTRACE_TRACEME: ") + std::strerror(errno);
      if (write(refused[1], why.data(), why.size()) < 0) {
      }
      _exit(126);
    }
    raise(SIGSTOP);  // lets the tracer set its options before the program starts
    ExecProgram(options, to_child[0], from_child[1]);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(refused[1]);

  // The answers go in whole before the run: they fit the pipe, so nothing waits on the test.
  if (!options.close_stdin) {
    size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(to_child[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  close(to_child[1]);

  TracedResult result;
  int out_fd = from_child[0];
  fcntl(out_fd, F_SETFL, O_NONBLOCK);
  auto drain = [&] {
    char buf[65536];
    for (ssize_t n; out_fd >= 0 && (n = read(out_fd, buf, sizeof buf)) > 0;) {
      result.out.append(buf, static_cast<size_t>(n));
    }
  };
  Tracee tracee;
  tracee.pid = pid;
  tracee.out = &result.out;
  tracee.close_output_ = [&] {
    // Output already in the pipe is saved before the read end goes. With out_fd at -1, later
    // drains do nothing.
    drain();
    if (out_fd >= 0) close(out_fd);
    out_fd = -1;
  };

  int status = 0;
  bool traced = false;
  bool started = false;  // the program itself runs: its executable has been loaded
  for (;;) {
    if (waitpid(pid, &status, __WALL) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("waitpid");
    }
    if (!WIFSTOPPED(status)) break;
    int deliver = 0;
    if (!traced) {
      traced = true;
      ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      // Calls made before the exec event belong to the forked test process, and exit stops come
      // too late to change arguments, so both pass without the hook.
      if (started &&
          ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) > 0 &&
          info.op == PTRACE_SYSCALL_INFO_ENTRY) {
        // Lets the hook see the output written before this call.
        drain();
        tracee.number = static_cast<long>(info.entry.nr);
        std::memcpy(tracee.args, info.entry.args, sizeof tracee.args);
        if (hook(tracee) == TraceAction::kDetach) {
          ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
          result.detached = true;
          break;
        }
      }
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      started = true;
    } else {
      deliver = WSTOPSIG(status);  // a signal of the program's own: let it arrive
    }
    // Resumes until the next system call stop; `deliver` is 0 for the tracer's own stops, so the
    // initial SIGSTOP never takes effect.
    ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(deliver)));
  }
  if (result.detached) {
    // A program that hangs after the fault must fail its test, not hold up the suite.
    for (int waited_ms = 0;; waited_ms += 10) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) break;
      if (waited_ms >= kDetachedLimitMs) {
        kill(pid, SIGKILL);
        result.killed = true;
      }
      // Keeps a full pipe from blocking the program while it is waited for.
      drain();
      usleep(10000);
    }
  }
  if (out_fd >= 0) {
    // Back to blocking reads, which go on until the last write end is closed.
    fcntl(out_fd, F_SETFL, 0);
    char buf[65536];
    for (ssize_t n; (n = read(out_fd, buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<size_t>(n));
    close(out_fd);
  }
  char why[256];
  const ssize_t n = read(refused[0], why, sizeof why);
  close(refused[0]);
  if (n > 0) {
    result.refused.assign(why, static_cast<size_t>(n));
    return result;
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace rwpm::test
