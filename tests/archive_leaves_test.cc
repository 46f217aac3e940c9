// The files of a month's archive and of the daily archives inside it, on archives made in memory:
// the files in the archive's order with their daily archive, the month archive's lines and its
// finding of names ahead and behind, and an archive changed between two readers.
#include "hours/archive_leaves.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "hours/month_archive.h"
#include "hours/seen_archives.h"
#include "support/memory_files.h"

namespace rwpm {
namespace {

using test::MemoryFiles;
using test::PackedMember;
using test::TarBytes;

std::string ReadAll(ByteSource& in) {
  std::string bytes;
  unsigned char buffer[100];
  size_t got = 0;
  do {
    EXPECT_EQ(in.Read(buffer, sizeof buffer, got), 0);
    bytes.append(reinterpret_cast<const char*>(buffer), got);
  } while (got == sizeof buffer);
  return bytes;
}

// A month's archive: a, the daily tar RW-20160601.tar holding b and c, d.gz (a gzipped file that
// is no tar), the gzipped daily tar RW-20160602.tar.gz holding e, then f.
std::vector<PackedMember> MonthMembers() {
  return {{"a", "bytes of a"},
          {"RW-20160601.tar", TarBytes({{"b", "bytes of b"}, {"c", "bytes of c"}})},
          {"d.gz", test::Packed("bytes of d", "gzip")},
          {"RW-20160602.tar.gz", TarBytes({{"e", "bytes of e"}}, "gzip")},
          {"f", ""}};
}

TEST(ArchiveLeaves, FilesInTheArchivesOrderThroughTheDailyArchives) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", ""}, {"b", "RW-20160601.tar"}, {"c", "RW-20160601.tar"}, {"d.gz", ""},
      {"e", "RW-20160602.tar.gz"}, {"f", ""}};
  for (const char* filter : {"", "gzip", "bzip2"}) {
    SCOPED_TRACE(filter);
    MemoryFiles files;
    files.Put("/m.tar", TarBytes(MonthMembers(), filter));
    ArchiveLeaves leaves;
    leaves.Open(files, "/m.tar");
    for (int reading = 0; reading < 2; ++reading) {  // and again from the start
      leaves.Start();
      std::vector<std::pair<std::string, std::string>> got;
      std::string name, within;
      while (leaves.Next(name, within)) {
        got.emplace_back(name, within);
        const std::string bytes = ReadAll(leaves.File());
        // The gzipped file is given as it is, from its first byte.
        if (name == "d.gz") {
          EXPECT_EQ(bytes, test::Packed("bytes of d", "gzip"));
        } else {
          EXPECT_EQ(bytes, name == "f" ? "" : "bytes of " + name);
        }
      }
      EXPECT_EQ(got, expected);
      leaves.ReadToEnd();
    }
  }
}

TEST(ArchiveLeaves, WhatIsNoTarFailsAtTheStart) {
  MemoryFiles files;
  files.Put("/m.tar", "no archive");
  ArchiveLeaves leaves;
  leaves.Open(files, "/m.tar");
  try {
    leaves.Start();
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, io_code::kFileCorrupt);
  }
  ArchiveLeaves missing;
  try {
    missing.Open(files, "/n.tar");
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, io_code::kFileNotFound);
  }
}

// The month's archive finds the first of the names in its order, ahead or behind the point
// reached, with the line of where it lies; a name it lacks is nothing once read to the end.
TEST(MonthArchive, FindsNamesAheadAndBehind) {
  MemoryFiles files;
  files.Put("/r/RW201606.tar.gz", TarBytes(MonthMembers(), "gzip"));
  SeenArchives seen;
  MonthArchive archive(files, "/r/RW201606.tar.gz", seen);
  const std::string top = "/vsitar//r/RW201606.tar.gz/";
  const std::string day1 = "/vsitar/{/vsitar//r/RW201606.tar.gz/RW-20160601.tar}/";
  const struct {
    std::vector<std::string> names;
    std::optional<std::string> line;
  } finds[] = {
      {{"c"}, day1 + "c"},             // ahead, in a daily archive
      {{"f", "d.gz"}, top + "d.gz"},   // the first in the archive's order
      {{"b"}, day1 + "b"},             // behind: from the start again
      {{"x"}, std::nullopt},           // read to the end
      {{"e"}, "/vsitar/{/vsitar//r/RW201606.tar.gz/RW-20160602.tar.gz}/e"},
      {{"a"}, top + "a"},
      {{"x", "y"}, std::nullopt},      // every name is known by now
  };
  for (const auto& f : finds) {
    SCOPED_TRACE(f.names.front());
    EXPECT_EQ(archive.Find(f.names), f.line);
  }
  archive.ReadToEnd();
}

// Another file put under the archive's name is never read as the one first opened: a second
// reader of the run fails on it.
TEST(MonthArchive, AnotherFileUnderTheNameFails) {
  MemoryFiles files;
  files.Put("/r/RW201606.tar", TarBytes({{"a", "1"}}));
  SeenArchives seen;
  MonthArchive first(files, "/r/RW201606.tar", seen);
  EXPECT_EQ(first.Find({"a"}), "/vsitar//r/RW201606.tar/a");
  files.Put("/r/RW201606.tar", TarBytes({{"a", "2"}}));
  first.ReadToEnd();
  EXPECT_EQ(first.Find({"a"}), "/vsitar//r/RW201606.tar/a");  // its own file, read again
  MonthArchive second(files, "/r/RW201606.tar", seen);
  try {
    second.Find({"a"});
    ADD_FAILURE() << "no failure";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, io_code::kFileCorrupt);
  }
}

}  // namespace
}  // namespace rwpm
