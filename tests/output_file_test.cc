#include "platform/output_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/os_error.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace rwpm {
namespace {

using test::ListDirectory;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Names = std::vector<std::string>;

class OutputFileTest : public testing::Test {
 protected:
  std::string Path() const { return dir.path() + "result.asc"; }
  TempDir dir;
};

TEST_F(OutputFileTest, NothingAppearsBeforeCommit) {
  WriteFile(Path(), "old");
  {
    OutputFile fi;
    ASSERT_EQ(fi.Open(Path()), 0);
    ASSERT_EQ(fi.Write("new", 3), 0);
    EXPECT_EQ(ReadFile(Path()), "old");
    EXPECT_EQ(ListDirectory(dir.path()).size(), 2u);  // the old file and the temporary one
  }
  EXPECT_EQ(ListDirectory(dir.path()), Names{"result.asc"});
  EXPECT_EQ(ReadFile(Path()), "old");

  OutputFile fi;
  ASSERT_EQ(fi.Open(Path()), 0);
  ASSERT_EQ(fi.Write("new", 3), 0);
  ASSERT_EQ(fi.Commit(), 0);
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(ListDirectory(dir.path()), Names{"result.asc"});
}

// The system would stop at the NUL and create "a" instead.
TEST_F(OutputFileTest, NulInThePathIsAnInvalidName) {
  OutputFile fi;
  EXPECT_EQ(fi.Open(dir.path() + std::string("a\0b.asc", 7)), IoCodeInvalidName());
  EXPECT_EQ(ListDirectory(dir.path()), Names{});
}

// A rename would put a plain file where the link was; a plain create would write through it.
TEST_F(OutputFileTest, NameOfALinkIsRefused) {
  WriteFile(dir.path() + "target", "old");
  ASSERT_EQ(symlink("target", Path().c_str()), 0);
  OutputFile fi;
  EXPECT_EQ(fi.Open(Path()), 5);
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(ReadFile(dir.path() + "target"), "old");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"result.asc", "target"}));
}

TEST_F(OutputFileTest, MissingDirectoryIsPathNotFound) {
  OutputFile fi;
  EXPECT_EQ(fi.Open(dir.path() + "missing/result.asc"), 3);
  EXPECT_EQ(fi.Open(dir.path() + "missing/deeper/result.asc"), 3);
  WriteFile(dir.path() + "file", "");
  EXPECT_EQ(fi.Open(dir.path() + "file/result.asc"), 3);
  EXPECT_EQ(ListDirectory(dir.path()), Names{"file"});
}

// An interrupt during the write removes the temporary file and ends the process as the signal's
// default action would; an older file keeps its content.
TEST_F(OutputFileTest, StopSignalRemovesTheTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    WriteFile(Path(), "old");
    const auto child = test::RunInChild([&] {
      OutputFile fi;
      if (fi.Open(Path()) != 0 || fi.Write("partial", 7) != 0) return std::string("open failed");
      raise(signal_number);
      return std::string("survived the signal");
    });
    EXPECT_EQ(child.report, "");
    EXPECT_EQ(child.signal, signal_number);
    EXPECT_EQ(ListDirectory(dir.path()), Names{"result.asc"});
    EXPECT_EQ(ReadFile(Path()), "old");
  }
}

// An ignored interrupt (nohup, a background job) stays ignored; the handler is gone after Commit.
TEST_F(OutputFileTest, SignalDispositionsAreLeftAsFound) {
  const auto child = test::RunInChild([&] {
    signal(SIGHUP, SIG_IGN);
    OutputFile fi;
    if (fi.Open(Path()) != 0 || fi.Write("all", 3) != 0) return std::string("open failed");
    raise(SIGHUP);
    if (fi.Commit() != 0) return std::string("commit failed");
    struct sigaction hup {}, interrupt {};
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGINT, nullptr, &interrupt);
    if (hup.sa_handler != SIG_IGN) return std::string("SIGHUP no longer ignored");
    if (interrupt.sa_handler != SIG_DFL) return std::string("SIGINT handler left behind");
    return std::string("ok");
  });
  EXPECT_EQ(child.report, "ok");
  EXPECT_EQ(ReadFile(Path()), "all");
}

}  // namespace
}  // namespace rwpm
