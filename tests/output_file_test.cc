#include "platform/output_file.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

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

// In a child: makes every call `number` whose argument `arg` has one of `bits` fail with `error`,
// as a file system without the feature those bits ask for does. Returns "" or why it can't.
std::string Refuse(uint32_t number, uint32_t arg, uint32_t bits, int error) {
#if defined(__x86_64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
               static_cast<uint32_t>(offsetof(seccomp_data, args) + arg * sizeof(uint64_t))),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
    return std::string("no seccomp filter: ") + std::strerror(errno);
  }
  return "";
#else
  (void)number, (void)arg, (void)bits, (void)error;
  return "the filter is written for x86-64";
#endif
}

// A file system without O_TMPFILE: openat fails with `error` (EOPNOTSUPP; EISDIR on kernels
// older than O_TMPFILE).
std::string WithoutTmpfile(int error) {
  return Refuse(SYS_openat, 2, O_TMPFILE & ~O_DIRECTORY, error);
}

// The signals whose default action ends the process, a few of each kind.
const int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT,  SIGTERM,  SIGUSR1, SIGUSR2, SIGALRM,
                              SIGXCPU, SIGVTALRM, SIGPROF,  SIGPWR,   SIGSYS,  SIGABRT, SIGIO};

class OutputFileTest : public testing::Test {
 protected:
  std::string Path() const { return dir.path() + "result.asc"; }
  std::string PrjPath() const { return dir.path() + "result.prj"; }
  // Opens and writes a result and its .prj, as WriteResult does. Returns "" or what failed.
  static std::string OpenPair(const std::string& path, const std::string& prj_path,
                              OutputFile& asc, OutputFile& prj) {
    if (asc.Open(path) != 0 || prj.OpenBeside(prj_path, asc) != 0) return "open failed";
    if (prj.Write("new prj", 7) != 0 || asc.Write("new", 3) != 0) return "write failed";
    return "";
  }
  TempDir dir;
};

// The file being written has no name until the commit: no temporary file shows beside the older
// one, and nothing is left when the file is given up.
TEST_F(OutputFileTest, NothingAppearsBeforeCommit) {
  WriteFile(Path(), "old");
  {
    OutputFile fi;
    ASSERT_EQ(fi.Open(Path()), 0);
    ASSERT_EQ(fi.Write("new", 3), 0);
    EXPECT_EQ(ReadFile(Path()), "old");
    EXPECT_EQ(ListDirectory(dir.path()), Names{"result.asc"});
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

// Where the file system lacks O_TMPFILE, a named temporary file takes its place: a file given up
// and a commit both leave only the result.
TEST_F(OutputFileTest, NamedTemporaryFileWithoutTmpfile) {
  for (int error : {EOPNOTSUPP, EISDIR}) {
    SCOPED_TRACE(error);
    WriteFile(Path(), "old");
    const auto child = test::RunInChild([&] {
      const std::string why = WithoutTmpfile(error);
      if (!why.empty()) return test::SkipReport(why);
      {
        OutputFile fi;
        if (fi.Open(Path()) != 0 || fi.Write("lost", 4) != 0) return std::string("open failed");
        if (ListDirectory(dir.path()).size() != 2) return std::string("no named temporary file");
      }
      OutputFile fi;
      if (fi.Open(Path()) != 0 || fi.Write("new", 3) != 0) return std::string("open failed");
      return fi.Commit() == 0 ? std::string("ok") : std::string("commit failed");
    });
    if (test::IsSkip(child.report)) GTEST_SKIP() << child.report;
    EXPECT_EQ(child.report, "ok");
    EXPECT_EQ(ListDirectory(dir.path()), Names{"result.asc"});
    EXPECT_EQ(ReadFile(Path()), "new");
  }
}

// Files committed together change together: when the last one's name is taken by a directory
// after the first was put in place, the first is taken back, the older one returning or the name
// being free again.
TEST_F(OutputFileTest, FilesCommittedTogetherFailTogether) {
  for (bool older_prj : {true, false}) {
    SCOPED_TRACE(older_prj);
    std::filesystem::remove_all(Path());
    std::filesystem::remove(PrjPath());
    if (older_prj) WriteFile(PrjPath(), "old prj");
    WriteFile(Path(), "old");
    {
      OutputFile asc, prj;
      ASSERT_EQ(OpenPair(Path(), PrjPath(), asc, prj), "");
      std::filesystem::remove(Path());
      std::filesystem::create_directory(Path());
      EXPECT_EQ(CommitTogether({&prj, &asc}), 5);
    }
    const Names left = older_prj ? Names{"result.asc", "result.prj"} : Names{"result.asc"};
    EXPECT_EQ(ListDirectory(dir.path()), left);
    if (older_prj) {
      EXPECT_EQ(ReadFile(PrjPath()), "old prj");
    }
  }
  std::filesystem::remove_all(Path());
  WriteFile(Path(), "old");
  OutputFile asc, prj;
  ASSERT_EQ(OpenPair(Path(), PrjPath(), asc, prj), "");
  ASSERT_EQ(CommitTogether({&prj, &asc}), 0);
  EXPECT_EQ(ReadFile(PrjPath()), "new prj");
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"result.asc", "result.prj"}));
}

// What a run does with what it finds under the temporary files' names in the result's directory
// when it writes a result there: only a regular file of the user's own with no other name, that
// nobody holds, is taken for abandoned and removed; a link is not followed; a hard link and
// another user's file stay; names of another form are not ours.
TEST_F(OutputFileTest, AbandonedTemporaryFilesAreRemoved) {
  enum Kind { kFile, kHeld, kHeldShared, kLink, kDirectory, kPipe, kHardLink, kOtherUsers };
  struct Case {
    const char* name;
    Kind kind;
    bool removed;
  };
  const Case cases[] = {
      {".rw_period_mean-0000abcd.tmp", kFile, true},
      {".rw_period_mean-1234ef09.tmp", kHeld, false},
      {".rw_period_mean-deadbeef.tmp", kHeldShared, false},
      {".rw_period_mean-11111111.tmp", kLink, false},
      {".rw_period_mean-22222222.tmp", kDirectory, false},
      {".rw_period_mean-33333333.tmp", kPipe, false},
      {".rw_period_mean-44444444.tmp", kHardLink, false},
      {".rw_period_mean-55555555.tmp", kOtherUsers, false},
      {".rw_period_mean-0000ABCD.tmp", kFile, false},
      {".rw_period_mean-abc.tmp", kFile, false},
      {".rw_period_mean-0000abcd.tmp~", kFile, false},
      {"x.rw_period_mean-0000abcd.tmp", kFile, false},
  };
  const std::string outside = dir.path() + "outside/";
  WriteFile(outside + "target", "kept");
  WriteFile(outside + "linked", "kept");
  // Only root can give a file to another user (uid 65534).
  const bool other_user = geteuid() == 0;
  if (!other_user) std::cout << "[  SKIPPED ] another user's file: needs root\n";
  const std::string results = dir.path() + "results/";
  std::vector<int> held;
  Names expected = {"result.asc", "result.prj"};
  for (const Case& c : cases) {
    const std::string path = results + c.name;
    switch (c.kind) {
      case kFile: case kHeld: case kHeldShared:
        WriteFile(path, "left");
        break;
      case kLink:
        std::filesystem::create_directories(results);
        ASSERT_EQ(symlink((outside + "target").c_str(), path.c_str()), 0);
        break;
      case kDirectory:
        std::filesystem::create_directories(path);
        break;
      case kPipe:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case kHardLink:
        std::filesystem::create_directories(results);
        ASSERT_EQ(link((outside + "linked").c_str(), path.c_str()), 0);
        break;
      case kOtherUsers:
        if (!other_user) continue;
        WriteFile(path, "left");
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        break;
    }
    if (c.kind == kHeld || c.kind == kHeldShared) {
      held.push_back(open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(flock(held.back(), c.kind == kHeld ? LOCK_EX : LOCK_SH), 0);
    }
    if (!c.removed) expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());
  const Names before = ListDirectory(results);

  // A name that may not be written touches nothing.
  std::filesystem::create_directory(results + "result.asc");
  OutputFile refused;
  EXPECT_EQ(refused.Open(results + "result.asc"), 5);
  std::filesystem::remove(results + "result.asc");
  EXPECT_EQ(ListDirectory(results), before);

  OutputFile asc, prj;
  ASSERT_EQ(OpenPair(results + "result.asc", results + "result.prj", asc, prj), "");
  ASSERT_EQ(CommitTogether({&prj, &asc}), 0);
  EXPECT_EQ(ListDirectory(results), expected);
  EXPECT_EQ(ReadFile(outside + "target"), "kept");
  EXPECT_EQ(ReadFile(outside + "linked"), "kept");
  for (int fd : held) close(fd);
}

// Without O_TMPFILE the temporary file has a name from the start: a writer ended by SIGKILL
// leaves it, and the next commit in the directory removes it; a live writer's stays, and that
// writer's commit succeeds.
TEST_F(OutputFileTest, NamedTemporaryFileOfAKilledWriterIsRemoved) {
  WriteFile(Path(), "old");
  const auto killed = test::RunInChild([&] {
    const std::string why = WithoutTmpfile(EOPNOTSUPP);
    if (!why.empty()) return test::SkipReport(why);
    OutputFile fi;
    if (fi.Open(Path()) != 0 || fi.Write("lost", 4) != 0) return std::string("open failed");
    raise(SIGKILL);
    return std::string("survived SIGKILL");
  });
  if (test::IsSkip(killed.report)) GTEST_SKIP() << killed.report;
  EXPECT_EQ(killed.signal, SIGKILL);
  ASSERT_EQ(ListDirectory(dir.path()).size(), 2u) << "the killed writer left no temporary file";

  const auto child = test::RunInChild([&] {
    const std::string why = WithoutTmpfile(EOPNOTSUPP);
    if (!why.empty()) return test::SkipReport(why);
    OutputFile live;
    if (live.Open(PrjPath()) != 0 || live.Write("live", 4) != 0) return std::string("open failed");
    OutputFile fi;
    if (fi.Open(Path()) != 0 || fi.Write("new", 3) != 0) return std::string("open failed");
    if (fi.Commit() != 0) return std::string("commit failed");
    // Left: the result, the live writer's temporary file.
    if (ListDirectory(dir.path()).size() != 2) return std::string("wrong files after the commit");
    return live.Commit() == 0 ? std::string("ok") : std::string("the live writer's commit failed");
  });
  EXPECT_EQ(child.report, "ok");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"result.asc", "result.prj"}));
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(ReadFile(PrjPath()), "live");
}

// Root writing into a shared sticky directory (as /tmp) over a file that another user planted
// there: the result is root's and gets no mode of the planter's; where the kernel refuses a plain
// create over the planted file (fs.protected_regular), the program refuses too, and the planted
// file stays.
TEST_F(OutputFileTest, PlantedFileInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant a file of uid 65534";
  const char kSysctl[] = "/proc/sys/fs/protected_regular";
  const std::string saved = ReadFile(kSysctl);
  const std::string shared = dir.path() + "shared/";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string path = shared + "result.asc";
  for (const char* level : {"0", "1"}) {
    SCOPED_TRACE(level);
    std::filesystem::remove(path);
    WriteFile(path, "planted");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    if (ReadFile(kSysctl) != std::string(level) + "\n") {
      const int fd = open(kSysctl, O_WRONLY);
      const bool set = fd >= 0 && write(fd, level, 1) == 1;
      if (fd >= 0) close(fd);
      if (!set) {
        std::cout << "[  SKIPPED ] fs.protected_regular " << level << ": cannot set it\n";
        continue;
      }
    }
    // What a plain create of root's does here.
    const int plain = open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    if (plain >= 0) close(plain);
    EXPECT_EQ(plain < 0, level[0] == '1') << "the kernel does not protect the planted file";

    const mode_t mask = umask(022);
    OutputFile fi;
    const int32_t opened = fi.Open(path);
    const int32_t committed = opened == 0 ? (fi.Write("new", 3), fi.Commit()) : -1;
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (plain < 0) {
      EXPECT_EQ(opened, 5);
      EXPECT_EQ(ReadFile(path), "planted");
      EXPECT_EQ(st.st_uid, 65534u);
    } else {
      EXPECT_EQ(committed, 0);
      EXPECT_EQ(ReadFile(path), "new");
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_gid, getegid());
      EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
    EXPECT_EQ(ListDirectory(shared), Names{"result.asc"});
  }
  const int fd = open(kSysctl, O_WRONLY);
  if (fd >= 0) {
    if (write(fd, saved.data(), saved.size()) < 0) ADD_FAILURE() << "fs.protected_regular not restored";
    close(fd);
  }
}

// A file system whose rename takes no flags (EINVAL): plain renames still commit, over an older
// file and into a free name.
TEST_F(OutputFileTest, RenameWithoutFlagsStillCommits) {
  WriteFile(Path(), "old");
  const auto child = test::RunInChild([&] {
    const std::string why = Refuse(SYS_renameat2, 4, RENAME_EXCHANGE | RENAME_NOREPLACE, EINVAL);
    if (!why.empty()) return test::SkipReport(why);
    OutputFile asc, prj;
    const std::string failed = OpenPair(Path(), PrjPath(), asc, prj);
    return failed.empty() ? std::to_string(CommitTogether({&prj, &asc})) : failed;
  });
  if (test::IsSkip(child.report)) GTEST_SKIP() << child.report;
  EXPECT_EQ(child.report, "0");
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(ReadFile(PrjPath()), "new prj");
  EXPECT_EQ(ListDirectory(dir.path()), (Names{"result.asc", "result.prj"}));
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

// Any signal that ends the process during the write leaves no temporary file, with O_TMPFILE
// (nothing has a name) and without (the handler removes it), and ends the process as the
// signal's default action would; an older file keeps its content.
TEST_F(OutputFileTest, EndingSignalLeavesNoTemporaryFile) {
  for (bool tmpfile : {true, false}) {
    for (int signal_number : kEndingSignals) {
      SCOPED_TRACE(std::string(tmpfile ? "O_TMPFILE, " : "named, ") + strsignal(signal_number));
      WriteFile(Path(), "old");
      const auto child = test::RunInChild([&] {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (!tmpfile) {
          const std::string why = WithoutTmpfile(EOPNOTSUPP);
          if (!why.empty()) return test::SkipReport(why);
        }
        OutputFile fi;
        if (fi.Open(Path()) != 0 || fi.Write("partial", 7) != 0) return std::string("open failed");
        raise(signal_number);
        return std::string("survived the signal");
      });
      if (test::IsSkip(child.report)) GTEST_SKIP() << child.report;
      EXPECT_EQ(child.report, "");
      EXPECT_EQ(child.signal, signal_number);
      EXPECT_EQ(ListDirectory(dir.path()), Names{"result.asc"});
      EXPECT_EQ(ReadFile(Path()), "old");
    }
  }
}

// Without O_TMPFILE: an ignored interrupt (nohup, a background job) stays ignored; the handlers
// are gone after the commit.
TEST_F(OutputFileTest, SignalDispositionsAreLeftAsFound) {
  const auto child = test::RunInChild([&] {
    const std::string why = WithoutTmpfile(EOPNOTSUPP);
    if (!why.empty()) return test::SkipReport(why);
    signal(SIGHUP, SIG_IGN);
    OutputFile fi;
    if (fi.Open(Path()) != 0 || fi.Write("all", 3) != 0) return std::string("open failed");
    raise(SIGHUP);
    if (fi.Commit() != 0) return std::string("commit failed");
    struct sigaction hup {}, quit {};
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGQUIT, nullptr, &quit);
    if (hup.sa_handler != SIG_IGN) return std::string("SIGHUP no longer ignored");
    if (quit.sa_handler != SIG_DFL) return std::string("SIGQUIT handler left behind");
    return std::string("ok");
  });
  if (test::IsSkip(child.report)) GTEST_SKIP() << child.report;
  EXPECT_EQ(child.report, "ok");
  EXPECT_EQ(ReadFile(Path()), "all");
}

}  // namespace
}  // namespace rwpm
