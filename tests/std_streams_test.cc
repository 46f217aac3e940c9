// Standard streams that a caller hands over in non-blocking mode: the program waits for a slow
// reader and a late writer, as it does with blocking streams.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/program.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::EndsWith;

// The state letter of a process in /proc ('R', 'S', 'Z', ...).
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
}

// The program started on two pipes, the sides of the program's own ends given by `nonblocking`.
struct Started {
  pid_t pid = -1;
  int in = -1;   // the test's end of standard input
  int out = -1;  // the test's end of standard output
};

Started Start(bool stdin_nonblocking, bool stdout_nonblocking) {
  int to_child[2], from_child[2];
  EXPECT_EQ(pipe2(to_child, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(from_child, O_CLOEXEC), 0);
  if (stdin_nonblocking) fcntl(to_child[0], F_SETFL, O_NONBLOCK);
  if (stdout_nonblocking) fcntl(from_child[1], F_SETFL, O_NONBLOCK);
  Started s;
  s.pid = fork();
  if (s.pid == 0) {
    test::ExecProgram({}, to_child[0], from_child[1]);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  s.in = to_child[1];
  s.out = from_child[0];
  return s;
}

// A program that ended early is a failed write here, not the end of the test (SIGPIPE).
void WriteAll(int fd, const std::string& bytes) {
  signal(SIGPIPE, SIG_IGN);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

std::string ReadToEnd(int fd, std::string out = "") {
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Five days without files: 120 lines of "Fehler in: ...", more than the pipe holds.
std::string Answers(const test::TempDir& dir) {
  return test::Answers(2016, 6, 1, 2016, 6, 6, dir.path() + "rw/", dir.path());
}
const char kName[] = "Mittel_20160601_20160606.asc";

TEST(NonBlockingStreams, StandardOutputWaitsForASlowReader) {
  test::TempDir dir;
  Started p = Start(false, true);
  const int capacity = fcntl(p.out, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  WriteAll(p.in, Answers(dir));
  close(p.in);
  // Nothing is read until the program has filled the pipe and gone to wait (or ended).
  for (char state; (state = StateOf(p.pid)) != 'S' && state != 'Z';) usleep(1000);
  const std::string out = ReadToEnd(p.out);
  close(p.out);
  EXPECT_EQ(Wait(p.pid), 2);  // a normal run that found no hour
  EXPECT_TRUE(EndsWith(out, "Ausgabe Mittel: " + dir.path() + kName + "\r\n")) << out;
}

TEST(NonBlockingStreams, StandardInputWaitsForALateWriter) {
  test::TempDir dir;
  Started p = Start(true, false);
  // The answers come only once the program has asked for the first and gone to wait for it
  // (or ended).
  std::string out;
  char buf[4096];
  while (out.find("Jahr (JJJJ): ") == std::string::npos) {
    const ssize_t n = read(p.out, buf, sizeof buf);
    ASSERT_GT(n, 0) << out;
    out.append(buf, static_cast<size_t>(n));
  }
  for (char state; (state = StateOf(p.pid)) != 'S' && state != 'Z';) usleep(1000);
  WriteAll(p.in, Answers(dir));
  close(p.in);
  out = ReadToEnd(p.out, out);
  close(p.out);
  EXPECT_EQ(Wait(p.pid), 2);  // a normal run that found no hour
  EXPECT_TRUE(EndsWith(out, "Ausgabe Mittel: " + dir.path() + kName + "\r\n")) << out;
}

}  // namespace
}  // namespace rwpm
