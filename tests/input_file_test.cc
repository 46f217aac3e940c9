#include "platform/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace rwpm
