// The Windows platform layer against the file system: error codes as they come, the existence
// test, RW files shared with other programs, the result file's atomic replacement.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "platform/input_file.h"
#include "platform/os_error.h"
#include "platform/output_file.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "support/win32_files.h"

namespace rwpm {
namespace {

using test::ReadFile;
using test::TempDir;
using test::Wide;
using test::WriteFile;

// A handle that another program holds on a file.
class Held {
 public:
  Held(const std::string& path, DWORD access, DWORD share)
      : h_(CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Held() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Whether a read-only file refuses writing here; root under wine ignores it, as root on Linux.
bool ReadOnlyIsHonoured(const std::string& dir) {
  const std::string probe = dir + "read-only-probe";
  WriteFile(probe, "x");
  SetFileAttributesW(Wide(probe).c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE h = CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  const bool honoured = h == INVALID_HANDLE_VALUE;
  if (!honoured) CloseHandle(h);
  SetFileAttributesW(Wide(probe).c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(Wide(probe).c_str());
  return honoured;
}

TEST(WindowsErrorCodes, PassUnchangedAndShowTheirMessages) {
  struct Case {
    int error;
    const char* message;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, "Die angegebene Datei wurde nicht gefunden"},
      {ERROR_PATH_NOT_FOUND, "Ung\xc3\xbcltiger Dateiname - "},
      {ERROR_TOO_MANY_OPEN_FILES, "Zu viele ge\xc3\xb6" "ffnete Dateien"},
      {ERROR_ACCESS_DENIED, "Dateizugriff verweigert"},
      {ERROR_SHARING_VIOLATION, "E/A-Fehler 32"},
      {ERROR_DISK_FULL, "E/A-Fehler 112"},
      {ERROR_INVALID_NAME, "E/A-Fehler 123"},
      {ERROR_HANDLE_DISK_FULL, "E/A-Fehler 39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(IoCodeFromSystemError(c.error), c.error);
    EXPECT_EQ(InOutMessage(IoCodeFromSystemError(c.error)).substr(0, std::string(c.message).size()),
              c.message);
  }
  EXPECT_EQ(IoCodeInvalidName(), 123);
  EXPECT_NE(IoCodeFromSystemError(0), 0);  // a failure never reads as success
}

TEST(WindowsFileExists, OnlyFiles) {
  TempDir dir;
  const std::string d = dir.path();
  WriteFile(d + "file", "x");
  WriteFile(d + "M\xc3\xbcller\\f\xc3\xbcr", "x");  // "Müller\für"
  test::MakeDirectories(d + "dir");
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {d + "file", true},
      {d + "M\xc3\xbcller\\f\xc3\xbcr", true},
      {d + "M\xc3\xbcller/f\xc3\xbcr", true},  // "/" separates as "\" does
      {d + "dir", false},
      {d + "dir\\", false},
      {d + "gone", false},
      {d + "gone\\file", false},
      {d + "file\\", false},
      {d + std::string("file\0x", 6), false},  // a NUL would cut the name
      {d + "M\xfcller", false},                             // not UTF-8: no such name
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileExists(c.path), c.exists);
  }
}

TEST(WindowsInputFile, SharesTheFileWithOtherPrograms) {
  TempDir dir;
  const std::string path = dir.path() + "rw";
  WriteFile(path, "RW\3abc");
  {
    // Another program writing the file, sharing everything: the program still reads.
    Held writer(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer.ok());
    InputFile f;
    ASSERT_EQ(f.Open(path), 0);
    unsigned char buf[16];
    size_t got = 0;
    EXPECT_EQ(f.Read(buf, sizeof buf, got), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "RW\3abc");
    // Nor does the open file keep others from deleting it.
    EXPECT_TRUE(DeleteFileW(Wide(path).c_str()));
    EXPECT_EQ(f.Close(), 0);
  }
  WriteFile(path, "RW\3abc");
  {
    Held exclusive(path, GENERIC_READ, 0);
    ASSERT_TRUE(exclusive.ok());
    InputFile f;
    EXPECT_EQ(f.Open(path), ERROR_SHARING_VIOLATION);
  }
  InputFile missing_file, missing_dir, directory, nul;
  EXPECT_EQ(missing_file.Open(dir.path() + "gone"), 2);
  EXPECT_EQ(missing_dir.Open(dir.path() + "gone\\rw"), 3);
  EXPECT_EQ(directory.Open(dir.path()), 5);
  EXPECT_EQ(nul.Open(std::string("rw\0x", 4)), 123);
}

std::string ReadAll(InputFile& f) {
  unsigned char buf[64];
  size_t got = 0;
  EXPECT_EQ(f.Read(buf, sizeof buf, got), 0);
  return std::string(reinterpret_cast<char*>(buf), got);
}

// The file is read again from its first byte; its identity tells it from another file, and from
// itself written since. (A file open here can't be renamed over on every Windows file system.)
TEST(WindowsInputFile, RewindAndIdentity) {
  TempDir dir;
  const std::string a = dir.path() + "a", b = dir.path() + "b";
  WriteFile(a, "old bytes");
  WriteFile(b, "old bytes");
  InputFile f, g;
  ASSERT_EQ(f.Open(a), 0);
  ASSERT_EQ(g.Open(b), 0);
  EXPECT_EQ(ReadAll(f), "old bytes");
  FileIdentity first, again, other, written;
  ASSERT_EQ(f.Identify(first), 0);
  ASSERT_EQ(f.Identify(again), 0);
  ASSERT_EQ(g.Identify(other), 0);
  EXPECT_TRUE(again == first);
  EXPECT_TRUE(other != first);
  const HANDLE h = CreateFileW(Wide(a).c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(::WriteFile(h, "!", 1, &done, nullptr));
  CloseHandle(h);
  ASSERT_EQ(f.Identify(written), 0);
  EXPECT_TRUE(written != first);
  ASSERT_EQ(f.Rewind(), 0);
  EXPECT_EQ(ReadAll(f), "old bytes!");
}

class WindowsOutputFileTest : public testing::Test {
 protected:
  std::string Path() const { return dir.path() + "Mittel_20160601_20160603.asc"; }
  int32_t WriteWhole(const std::string& path, const std::string& bytes) {
    OutputFile fi;
    if (const int32_t code = fi.Open(path)) return code;
    if (const int32_t code = fi.Write(bytes.data(), bytes.size())) return code;
    return fi.Commit();
  }
  // The names in the directory, so that a temporary file left behind shows.
  std::string Listing() const {
    std::string names;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW((Wide(dir.path()) + L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names += std::string(name.begin(), name.end()) + ";";
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
  }
  // The same names, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const std::string listing = Listing();
    for (size_t p = 0, q; (q = listing.find(';', p)) != std::string::npos; p = q + 1) {
      names.push_back(listing.substr(p, q - p));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir;
};

TEST_F(WindowsOutputFileTest, AppearsWhenCommittedAndReplacesTheOlderFile) {
  WriteFile(Path(), "old");
  {
    OutputFile fi;
    ASSERT_EQ(fi.Open(Path()), 0);
    ASSERT_EQ(fi.Write("new", 3), 0);
    EXPECT_EQ(ReadFile(Path()), "old");  // the older file stands until the commit
    // Others may read the file being written, as they may the result.
    ASSERT_EQ(fi.Commit(), 0);
  }
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(Listing(), "Mittel_20160601_20160603.asc;");
  {
    OutputFile fi;
    ASSERT_EQ(fi.Open(Path()), 0);
    ASSERT_EQ(fi.Write("lost", 4), 0);
  }  // never committed: gone without a trace
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(Listing(), "Mittel_20160601_20160603.asc;");
}

TEST_F(WindowsOutputFileTest, RefusalsAtTheOpeningChangeNothing) {
  test::MakeDirectories(dir.path() + "taken\\Mittel_20160601_20160603.asc");
  WriteFile(dir.path() + "held\\Mittel_20160601_20160603.asc", "old");
  struct Case {
    const char* name;
    std::string path;
    int32_t code;
  };
  const Case cases[] = {
      {"missing directory", dir.path() + "missing\\Mittel_20160601_20160603.asc", 3},
      {"directory of that name", dir.path() + "taken\\Mittel_20160601_20160603.asc", 5},
      {"invalid character in the name", dir.path() + "out<Mittel_20160601_20160603.asc", 123},
      {"invalid character in the directory", dir.path() + "a|b\\Mittel_20160601_20160603.asc", 123},
      {"NUL in the path", std::string("out\0Mittel.asc", 14), 123},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteWhole(c.path, "new"), c.code);
  }
  {
    // Another program writing the older file, sharing only reading: a sharing violation.
    Held writer(dir.path() + "held\\Mittel_20160601_20160603.asc", GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ(WriteWhole(dir.path() + "held\\Mittel_20160601_20160603.asc", "new"), 32);
  }
  EXPECT_EQ(ReadFile(dir.path() + "held\\Mittel_20160601_20160603.asc"), "old");
  EXPECT_EQ(Listing(), "held;taken;");
}

// The result and its .prj change together: when the result's older file is held open by another
// program at the commit, after the .prj was put in place, the older .prj returns.
TEST_F(WindowsOutputFileTest, FilesCommittedTogetherFailTogether) {
  const std::string prj = dir.path() + "Mittel_20160601_20160603.prj";
  WriteFile(Path(), "old");
  WriteFile(prj, "old prj");
  {
    OutputFile asc, companion;
    ASSERT_EQ(asc.Open(Path()), 0);
    ASSERT_EQ(companion.OpenBeside(prj, asc), 0);
    ASSERT_EQ(companion.Write("new prj", 7), 0);
    ASSERT_EQ(asc.Write("new", 3), 0);
    Held reader(Path(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(reader.ok());
    EXPECT_NE(CommitTogether({&companion, &asc}), 0);
  }
  EXPECT_EQ(ReadFile(Path()), "old");
  EXPECT_EQ(ReadFile(prj), "old prj");
  EXPECT_EQ(Listing(), "Mittel_20160601_20160603.asc;Mittel_20160601_20160603.prj;");

  OutputFile asc, companion;
  ASSERT_EQ(asc.Open(Path()), 0);
  ASSERT_EQ(companion.OpenBeside(prj, asc), 0);
  ASSERT_EQ(companion.Write("new prj", 7), 0);
  ASSERT_EQ(asc.Write("new", 3), 0);
  ASSERT_EQ(CommitTogether({&companion, &asc}), 0);
  EXPECT_EQ(ReadFile(Path()), "new");
  EXPECT_EQ(ReadFile(prj), "new prj");
  EXPECT_EQ(Listing(), "Mittel_20160601_20160603.asc;Mittel_20160601_20160603.prj;");
}

TEST_F(WindowsOutputFileTest, ReadOnlyOlderFileIsAccessDenied) {
  if (!ReadOnlyIsHonoured(dir.path())) {
    GTEST_SKIP() << "read-only files are writable here (root under wine ignores the attribute; "
                    "run wine without CAP_DAC_OVERRIDE to test this)";
  }
  WriteFile(Path(), "old");
  SetFileAttributesW(Wide(Path()).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(WriteWhole(Path(), "new"), 5);
  EXPECT_EQ(ReadFile(Path()), "old");
  EXPECT_EQ(Listing(), "Mittel_20160601_20160603.asc;");
}

// What a run does with what it finds under the temporary files' names in the result's directory
// when it writes a result there: a file that nobody holds is taken for abandoned and removed; a
// file that a live writer holds (open without sharing deletion), a directory, a hard link of
// another file and names of another form stay.
TEST_F(WindowsOutputFileTest, AbandonedTemporaryFilesAreRemoved) {
  enum Kind { kFile, kHeld, kDirectory, kHardLink };
  struct Case {
    const char* name;
    Kind kind;
    bool removed;
  };
  const Case cases[] = {
      {".rwpm-0000abcd.tmp", kFile, true},
      {".rwpm-1234ef09.tmp", kHeld, false},
      {".rwpm-22222222.tmp", kDirectory, false},
      {".rwpm-44444444.tmp", kHardLink, false},
      {".rwpm-0000ABCE.tmp", kFile, false},
      {".rwpm-abc.tmp", kFile, false},
      {".rwpm-0000abcd.tmp~", kFile, false},
  };
  std::vector<std::unique_ptr<Held>> held;
  std::vector<std::string> left = {"Mittel_20160601_20160603.asc",
                                   "Mittel_20160601_20160603.prj", "linked"};
  WriteFile(dir.path() + "linked", "kept");
  for (const Case& c : cases) {
    const std::string path = dir.path() + c.name;
    if (c.kind == kDirectory) {
      test::MakeDirectories(path);
    } else if (c.kind == kHardLink) {
      ASSERT_TRUE(
          CreateHardLinkW(Wide(path).c_str(), Wide(dir.path() + "linked").c_str(), nullptr));
    } else {
      WriteFile(path, "left");
    }
    if (c.kind == kHeld) {
      held.push_back(std::make_unique<Held>(path, GENERIC_WRITE, FILE_SHARE_READ));
      ASSERT_TRUE(held.back()->ok());
    }
    if (!c.removed) left.push_back(c.name);
  }
  std::sort(left.begin(), left.end());

  OutputFile asc, companion;
  ASSERT_EQ(asc.Open(Path()), 0);
  ASSERT_EQ(companion.OpenBeside(dir.path() + "Mittel_20160601_20160603.prj", asc), 0);
  ASSERT_EQ(companion.Write("new prj", 7), 0);
  ASSERT_EQ(asc.Write("new", 3), 0);
  ASSERT_EQ(CommitTogether({&companion, &asc}), 0);
  EXPECT_EQ(Names(), left);
  EXPECT_EQ(ReadFile(dir.path() + "linked"), "kept");
}

// A run's temporary file stays while another run commits a result in the same directory, and
// the first run's commit then succeeds.
TEST_F(WindowsOutputFileTest, ALiveWritersTemporaryFileStays) {
  const std::string prj = dir.path() + "Mittel_20160601_20160603.prj";
  OutputFile live;
  ASSERT_EQ(live.Open(prj), 0);
  ASSERT_EQ(live.Write("live", 4), 0);
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(names[0].rfind(".rwpm-", 0), 0u) << names[0];
  EXPECT_EQ(WriteWhole(Path(), "new"), 0);
  names.push_back("Mittel_20160601_20160603.asc");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(), names);
  ASSERT_EQ(live.Commit(), 0);
  EXPECT_EQ(ReadFile(prj), "live");
  EXPECT_EQ(Listing(), "Mittel_20160601_20160603.asc;Mittel_20160601_20160603.prj;");
}

TEST(WindowsPathLength, CountsCharactersNotBytes) {
  EXPECT_EQ(PathLength("d:\\out\\"), 7u);
  EXPECT_EQ(PathLength("d:\\M\xc3\xbcller\\"), 10u);     // ü is one character
  EXPECT_EQ(PathLength("d:\\\xf0\x9f\x8c\xa7\\"), 6u);  // a character beyond 16 bits is two
}

}  // namespace
}  // namespace rwpm
