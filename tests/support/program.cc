#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace rwpm::test {

void ExecProgram(const ProgramOptions& options, int in_fd, int out_fd) {
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  if (in_fd != STDIN_FILENO) close(in_fd);
  if (out_fd != STDOUT_FILENO) close(out_fd);
  if (options.close_stdin) close(STDIN_FILENO);
  if (options.close_stdout) close(STDOUT_FILENO);
  signal(SIGPIPE, SIG_DFL);
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) return;
  std::vector<std::string> env = {"LOCPATH=" RWPM_LOCALE_DIR, "LC_ALL=" + options.locale,
                                  "PATH=/usr/bin:/bin", "TZ=UTC"};
  // A sanitizer build's child must report the way the test's own process does.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  env.insert(env.end(), options.extra_env.begin(), options.extra_env.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(RWPM_PROGRAM), nullptr};
  execve(RWPM_PROGRAM, argv, envp.data());
}

ProgramResult RunProgram(const std::string& input, const ProgramOptions& options) {
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(to_child[1]);
    close(from_child[0]);
    ExecProgram(options, to_child[0], from_child[1]);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  fcntl(to_child[1], F_SETFL, O_NONBLOCK);

  // Feed the input and drain the output together, so a large answer or output cannot deadlock.
  ProgramResult result;
  size_t written = 0;
  int in_fd = to_child[1];
  if (input.empty() || options.close_stdin) {
    close(in_fd);
    in_fd = -1;
  }
  for (;;) {
    pollfd fds[2] = {{from_child[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, in_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      const ssize_t n = read(from_child[0], buf, sizeof buf);
      if (n <= 0) break;
      result.out.append(buf, static_cast<size_t>(n));
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(from_child[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace rwpm::test
