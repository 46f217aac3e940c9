#include "platform/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "support/temp_dir.h"

namespace rwpm {
namespace {

TEST(FileExists, OnlyRegularFilesLinksFollowed) {
  test::TempDir dir;
  const std::string d = dir.path();
  test::WriteFile(d + "file", "x");
  test::WriteFile(d + "empty", "");
  mkdir((d + "dir").c_str(), 0755);
  ASSERT_EQ(symlink((d + "file").c_str(), (d + "link-to-file").c_str()), 0);
  ASSERT_EQ(symlink((d + "dir").c_str(), (d + "link-to-dir").c_str()), 0);
  ASSERT_EQ(symlink((d + "gone").c_str(), (d + "dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0644), 0);
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {d + "file", true},
      {d + "empty", true},
      {d + "link-to-file", true},
      {d + "dir", false},
      {d + "dir/", false},
      {d + "link-to-dir", false},
      {d + "dangling", false},
      {d + "gone", false},
      {d + "file/below", false},
      {d + "fifo", false},
      {"", false},
      {d + std::string("file\0", 5), false},  // not the file the part before the NUL names
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
}

// A file under another program's write lease opens once the holder has given the lease up, as
// it does for a plain reader, instead of failing because the open would have to wait.
TEST(InputFile, OpenWaitsForALeaseToEnd) {
  test::TempDir dir;
  const std::string path = dir.path() + "leased";
  test::WriteFile(path, "content");
  // The holder learns of the open by SIGIO, taken here with sigwait; blocked before the opening
  // thread starts, so that it never arrives there.
  sigset_t sigio, saved;
  sigemptyset(&sigio);
  sigaddset(&sigio, SIGIO);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &sigio, &saved), 0);
  const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
    const std::string why = std::strerror(errno);
    close(holder);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    GTEST_SKIP() << "no write lease here: " << why;
  }
  int32_t opened = -1, read = -1;
  std::string content(16, '\0');
  size_t got = 0;
  std::thread reader([&] {
    InputFile f;
    opened = f.Open(path);
    if (opened != 0) return;
    read = f.Read(reinterpret_cast<unsigned char*>(content.data()), content.size(), got);
  });
  int signal_number = 0;
  sigwait(&sigio, &signal_number);  // the open has asked for the lease
  EXPECT_EQ(fcntl(holder, F_SETLEASE, F_UNLCK), 0);
  reader.join();
  close(holder);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(content.substr(0, got), "content");
}

std::string ReadAll(InputFile& f) {
  unsigned char buf[64];
  size_t got = 0;
  EXPECT_EQ(f.Read(buf, sizeof buf, got), 0);
  return std::string(reinterpret_cast<char*>(buf), got);
}

// The file once opened is read again from its first byte whatever its name leads to by then; its
// identity tells it from the file put in its place, and from itself written since.
TEST(InputFile, RewindKeepsToTheFileOpenedAndIdentityTellsFilesApart) {
  test::TempDir dir;
  const std::string a = dir.path() + "a", b = dir.path() + "b";
  test::WriteFile(a, "old bytes");
  test::WriteFile(b, "new bytes, more");
  InputFile f;
  ASSERT_EQ(f.Open(a), 0);
  EXPECT_EQ(ReadAll(f), "old bytes");
  FileIdentity first, again, other, written;
  ASSERT_EQ(f.Identify(first), 0);
  ASSERT_EQ(rename(b.c_str(), a.c_str()), 0);
  ASSERT_EQ(f.Rewind(), 0);
  EXPECT_EQ(ReadAll(f), "old bytes");
  ASSERT_EQ(f.Identify(again), 0);
  EXPECT_TRUE(again == first);
  InputFile g;
  ASSERT_EQ(g.Open(a), 0);
  ASSERT_EQ(g.Identify(other), 0);
  EXPECT_TRUE(other != first);
  const int fd = open(a.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "!", 1), 1);
  close(fd);
  ASSERT_EQ(g.Identify(written), 0);
  EXPECT_TRUE(written != other);
}

}  // namespace
}  // namespace rwpm
