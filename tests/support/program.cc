/*
 * Starts the program in a forked child with a controlled environment, feeds it input and collects
 * its output, errors and way of ending. RunProgram makes the pipes and forks; the child calls
 * ExecProgram, which replaces the process and returns only on failure. The parent then serves all
 * three pipes from one poll loop, and waits for the child after they are closed. ReachableProgram
 * prepares options for a program placed in another directory, to be passed on to a run.
 */
#include "support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace rwpm::test {

// To be called in a child, since it rearranges the process's descriptors, directory and limits. A
// negative `err_fd` leaves standard error as it is. The caller must end the child if this returns.
void ExecProgram(const ProgramOptions& options, int in_fd, int out_fd, int err_fd) {
  dup2(in_fd, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  if (err_fd >= 0) dup2(err_fd, STDERR_FILENO);
  if (in_fd != STDIN_FILENO) close(in_fd);
  // The original must go too: with `close_stdout` set, a leftover copy would keep the reader from
  // seeing the end of the output.
  if (out_fd != STDOUT_FILENO) close(out_fd);
  if (err_fd > STDERR_FILENO) close(err_fd);
  if (options.close_stdin) close(STDIN_FILENO);
  if (options.close_stdout) close(STDOUT_FILENO);
  // An ignored signal stays ignored across execve, and RunProgram ignores SIGPIPE in the parent,
  // so children of later runs would inherit that.
  signal(SIGPIPE, SIG_DFL);
  if (options.discard_stderr) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
  }
  if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) return;
  const std::string locale_dir = options.locale_dir.empty() ? RWPM_LOCALE_DIR : options.locale_dir;
  // The environment is built from nothing, so of the test's own variables just the sanitizer
  // options below can get through.
  std::vector<std::string> env = {"LOCPATH=" + locale_dir, "LC_ALL=" + options.locale,
                                  "PATH=/usr/bin:/bin", "TZ=UTC"};
  // A sanitizer build's child must report the way the test's own process does; only the leak
  // check can't run while another program (strace) traces it to its end.
  for (const std::string name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* given = std::getenv(name.c_str());
    std::string value = given != nullptr ? given : "";
    const bool traced = options.traced || !options.wrapper.empty();
    if (traced && (name == "ASAN_OPTIONS" || name == "LSAN_OPTIONS")) {
      // Appended to the given options: "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0",
      // and an unset variable becomes "detect_leaks=0".
      value += (value.empty() ? "" : ":") + std::string("detect_leaks=0");
    }
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  env.insert(env.end(), options.extra_env.begin(), options.extra_env.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of `env`, so nothing may be added to it from here on; the
  // same holds for `args` below.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A wrapper comes first and is what gets executed, with the program and its arguments as its own
  // arguments. execve does not search PATH, so the first element must be a path.
  std::vector<std::string> args = options.wrapper;
  args.push_back(options.program.empty() ? RWPM_PROGRAM : options.program);
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (options.address_space_limit != 0) {
    // Set last, so the strings and vectors above are built without the limit; execve keeps it.
    // Lowering the hard limit too stops an unprivileged program from raising it again.
    const rlimit limit{options.address_space_limit, options.address_space_limit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return;
  }
  execve(argv[0], argv.data(), envp.data());
}

// On failure `why` is set and default options come back; on success `why` is left alone, so the
// caller should pass it in empty.
ProgramOptions ReachableProgram(const std::string& dir, std::string& why) {
  namespace fs = std::filesystem;
  ProgramOptions options;
  std::error_code ec;
  const auto place = [&](const fs::path& from, const fs::path& to) {
    fs::create_hard_link(from, to, ec);
    // A hard link cannot cross file systems, so a copy is the fallback; its outcome overwrites
    // `ec`, and the failed link is forgotten if the copy succeeds.
    if (ec) fs::copy_file(from, to, ec);
  };
  const fs::path program = fs::path(dir) / "rw_period_mean";
  place(RWPM_PROGRAM, program);
  const fs::path locales = fs::path(dir) / "locale";
  fs::create_directories(locales, ec);
  // The umask may have cut the new directory's mode, to 0700 for example, which would shut the
  // other user out.
  if (!ec) fs::permissions(locales, fs::perms(0755), ec);
  for (auto it = fs::recursive_directory_iterator(RWPM_LOCALE_DIR, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path to = locales / fs::relative(it->path(), RWPM_LOCALE_DIR);
    if (it->is_directory()) {
      // Links keep their files' modes; only the directories made here need opening up.
      fs::create_directories(to, ec);
      if (!ec) fs::permissions(to, fs::perms(0755), ec);
    } else {
      place(it->path(), to);
    }
    // Leaves before the loop's increment, which would clear `ec` on success and lose the error.
    if (ec) break;
  }
  if (ec) {
    why = "cannot place the program where another user reaches it: " + ec.message();
    return {};
  }
  options.program = program.string();
  options.locale_dir = locales.string();
  return options;
}

ProgramResult RunProgram(const std::string& input, const ProgramOptions& options) {
  int to_child[2], from_child[2], errors_of_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0 || pipe(errors_of_child) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    // If the child kept this write end, its standard input would never come to an end.
    close(to_child[1]);
    close(from_child[0]);
    close(errors_of_child[0]);
    ExecProgram(options, to_child[0], from_child[1], errors_of_child[1]);
    // Reached when ExecProgram returns; 127 is also what a shell reports for a command it cannot
    // find.
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  close(errors_of_child[1]);
  // A blocking write of a large input could stall here while the child stalls on a full output
  // pipe.
  fcntl(to_child[1], F_SETFL, O_NONBLOCK);
  // A program that ends before it has read its answers is a failed write here, not the end of
  // the test.
  signal(SIGPIPE, SIG_IGN);

  // Feed the input and drain the output together, so a large answer or output cannot deadlock.
  ProgramResult result;
  size_t written = 0;
  int in_fd = to_child[1];
  if (input.empty() || options.close_stdin) {
    // Closed at once, so a program that reads gets the end of its input and does not wait.
    close(in_fd);
    in_fd = -1;
  }
  int err_fd = errors_of_child[0];
  for (;;) {
    // Standard error is read beside standard output; a negative descriptor is not polled.
    pollfd fds[3] = {{from_child[0], POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (err_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t n = read(err_fd, buf, sizeof buf);
      if (n > 0) {
        result.err.append(buf, static_cast<size_t>(n));
      } else {
        close(err_fd);
        err_fd = -1;
      }
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // Any error but a full pipe, such as the program having closed its input, counts the rest as
      // sent, so the descriptor is closed below and no longer polled.
      if (n < 0 && errno != EAGAIN) written = input.size();
      if (written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      const ssize_t n = read(from_child[0], buf, sizeof buf);
      // The end of standard output ends the loop, even if input is still unsent or standard error
      // is still open.
      if (n <= 0) break;
      result.out.append(buf, static_cast<size_t>(n));
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(from_child[0]);
  // What the program wrote to standard error after its standard output ended.
  if (err_fd >= 0) {
    char buf[4096];
    // Read to its end before the wait, since a program blocked on a full error pipe would never
    // exit.
    for (ssize_t n; (n = read(err_fd, buf, sizeof buf)) > 0;) {
      result.err.append(buf, static_cast<size_t>(n));
    }
    close(err_fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace rwpm::test
