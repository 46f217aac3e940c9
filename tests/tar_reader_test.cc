// TarReader over tar archives written in memory with libarchive: members of every size in order,
// long names of both dialects, the members that are passed over, the end blocks, archives cut
// short or damaged, and the code of a failing input; and the names that may be used.
#include "streams/tar_reader.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "streams/memory_source.h"
#include "support/byte_streams.h"

namespace rwpm {
namespace {

struct Entry {
  Entry(std::string n, std::string d, unsigned t = AE_IFREG, std::string link = "")
      : name(std::move(n)), data(std::move(d)), type(t), hardlink(std::move(link)) {}
  std::string name;
  std::string data;
  unsigned type;
  std::string hardlink;  // the member it links to, for a hard link
};

// The archive of `entries` in tar `format`, ended by its two zero blocks and nothing after.
std::string Tar(const std::vector<Entry>& entries, int format = ARCHIVE_FORMAT_TAR_PAX_RESTRICTED) {
  size_t size = 10240;
  for (const Entry& e : entries) size += e.data.size() + 4096;
  std::string out(size, '\0');
  size_t used = 0;
  struct archive* a = archive_write_new();
  EXPECT_EQ(archive_write_set_format(a, format), ARCHIVE_OK);
  archive_write_set_bytes_in_last_block(a, 1);
  EXPECT_EQ(archive_write_open_memory(a, out.data(), out.size(), &used), ARCHIVE_OK);
  for (const Entry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, "a");
    if (!e.hardlink.empty()) archive_entry_set_hardlink(entry, e.hardlink.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name;
    if (!e.data.empty()) {
      EXPECT_EQ(archive_write_data(a, e.data.data(), e.data.size()),
                static_cast<la_ssize_t>(e.data.size()));
    }
    archive_entry_free(entry);
  }
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
  out.resize(used);
  return out;
}

using Members = std::vector<std::pair<std::string, std::string>>;

// What reading an archive gave: its members (names, and bytes when they were read), and where
// it failed ("Start", "Next", "Read") with which code.
struct Listing {
  Members members;
  std::string failed_in;
  int32_t code = 0;
};

Listing List(TarReader& tar, ByteSource& in, bool read_members) {
  Listing l;
  if ((l.code = tar.Start(in)) != 0) {
    l.failed_in = "Start";
    return l;
  }
  for (;;) {
    std::string name;
    if ((l.code = tar.Next(name)) != 0) {
      l.failed_in = "Next";
      return l;
    }
    if (name.empty()) return l;
    test::ReadOut out;
    if (read_members) out = test::ReadAll(tar, 1000);
    l.members.emplace_back(name, out.bytes);
    if ((l.code = out.code) != 0) {
      l.failed_in = "Read";
      return l;
    }
  }
}

const std::string kLarge = test::Noise(600 * 1024);  // more than one block handed to libarchive

TEST(TarReaderTest, ReadsMembersAndFailsDamage) {
  const std::string pax_long(300, 'p');
  const std::string gnu_long = std::string(150, 'g') + "/" + std::string(50, 'h');
  const std::string three = Tar({{"a", ""}, {"b", "bbb"}, {"c", kLarge}});
  const size_t c_data = three.size() - 1024 - 1024 * 600;  // where c's bytes begin
  Members all = {{"a", ""}, {"b", "bbb"}, {"c", kLarge}};
  const struct {
    const char* what;
    std::string bytes;
    Members members;  // those that came, with the bytes of the last one up to a failure
    const char* failed_in;
    int32_t code;
  } cases[] = {
      {"members of every size", three, all, "", 0},
      {"a long name (pax)", Tar({{pax_long, "x"}}), {{pax_long, "x"}}, "", 0},
      {"a long name (GNU)", Tar({{gnu_long, "y"}}, ARCHIVE_FORMAT_TAR_GNUTAR), {{gnu_long, "y"}},
       "", 0},
      {"names as they are", Tar({{"./a", "1"}, {"2014/a", "2"}}), {{"./a", "1"}, {"2014/a", "2"}},
       "", 0},
      {"members passed over",
       Tar({{"a", "1"},
            {"d", "", AE_IFDIR},
            {"s", "", AE_IFLNK},
            {"h", "", AE_IFREG, "a"},
            {"/abs", "2"},
            {"x/../y", "3"},
            {"..", "4"},
            {"ok", "5"}}),
       {{"a", "1"}, {"ok", "5"}},
       "",
       0},
      {"one end block", three.substr(0, three.size() - 512), all, "", 0},
      {"no end block", three.substr(0, three.size() - 1024), all, "", 0},
      {"nothing", "", {}, "Start", io_code::kFileCorrupt},
      {"a member cut short", three.substr(0, c_data + 1000),
       {{"a", ""}, {"b", "bbb"}, {"c", kLarge.substr(0, 1000)}}, "Read", io_code::kFileCorrupt},
      {"cut within a header", three.substr(0, 512 + 100), {{"a", ""}}, "Next",
       io_code::kFileCorrupt},
      {"a damaged header", test::Flipped(three, 512 + 148), {{"a", ""}}, "Next",
       io_code::kFileCorrupt},
      {"no tar", test::Noise(5000), {}, "Start", io_code::kFileCorrupt},
  };
  TarReader tar;  // one for every case, as an archive's reader is started again
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource in(test::Bytes(c.bytes), c.bytes.size());
    const Listing l = List(tar, in, true);
    EXPECT_EQ(l.failed_in, c.failed_in);
    EXPECT_EQ(l.code, c.code);
    EXPECT_TRUE(l.members == c.members);
  }
}

// Members that are not read are passed over whole.
TEST(TarReaderTest, PassesOverMembersNotRead) {
  const std::string bytes = Tar({{"a", "1"}, {"c", kLarge}, {"d", "2"}});
  TarReader tar;
  MemorySource in(test::Bytes(bytes), bytes.size());
  const Listing l = List(tar, in, false);
  EXPECT_EQ(l.code, 0);
  EXPECT_TRUE(l.members == (Members{{"a", ""}, {"c", ""}, {"d", ""}}));
}

// The code of a failed read of the input comes through as it is, wherever it fails: in the first
// block (which the start reads), within a member, at a header (the block before ended with the
// first member's bytes).
TEST(TarReaderTest, PassesOnTheInputsCode) {
  constexpr size_t kBlock = 256 * 1024;  // what the reader asks of its input at a time
  const std::string three = Tar({{"a", "1"}, {"c", kLarge}, {"d", "2"}});
  const std::string aligned = Tar({{"a", test::Noise(kBlock - 512)}, {"d", "2"}});
  const struct {
    const std::string& bytes;
    size_t good;
    const char* failed_in;
  } cases[] = {{three, 0, "Start"}, {three, 300 * 1024, "Read"}, {aligned, kBlock, "Next"}};
  TarReader tar;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.good);
    test::FailingSource in(c.bytes, c.good, io_code::kAccessDenied);
    const Listing l = List(tar, in, true);
    EXPECT_EQ(l.failed_in, c.failed_in);
    EXPECT_EQ(l.code, io_code::kAccessDenied);
  }
}

TEST(TarReaderTest, UsableMemberNames) {
  for (const char* name : {"a", "2014/a", "./a", "a..b", "..a", "a/b..", "a/"}) {
    EXPECT_TRUE(UsableMemberName(name)) << name;
  }
  for (const char* name : {"", "/a", "..", "../a", "a/..", "a/../b", "/"}) {
    EXPECT_FALSE(UsableMemberName(name)) << name;
  }
}

}  // namespace
}  // namespace rwpm
