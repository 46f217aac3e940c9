// What a month's archive keeps of its members: where its hours' files lie, never the names of
// the others, so that its memory stays the same however many members lie before an hour and
// however long their names are. This file's program allocates through its own operator new, which
// counts the bytes held.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hours/month_archive.h"
#include "hours/seen_archives.h"
#include "support/memory_files.h"
#include "support/rw_files.h"

namespace {

std::atomic<std::size_t> held{0};

// Every block carries its size before it, for the count.
constexpr std::size_t kHead = alignof(std::max_align_t);

void Release(void* p) {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHead;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  held -= size;
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHead));
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, &size, sizeof size);
  held += size;
  return p + kHead;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace rwpm {
namespace {

std::string HourName(int hour, int minute = 50) {
  return "raa01-rw_10000-160601" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) +
         std::to_string(minute) + "-dwd---bin";
}

std::vector<std::string> Names(int hour, int minute = 50) {
  const std::string name = HourName(hour, minute);
  return {name, name + ".gz", name + ".bz2"};
}

// The bytes that a month's archive keeps once it has found hour 1's file behind `others`
// members of names of `length` characters and looked for the file of an hour it lacks.
std::size_t HeldAfterFinding(int others, size_t length) {
  std::vector<test::PackedMember> members;
  for (int i = 0; i < others; ++i) {
    std::string name = std::to_string(i);
    members.push_back({std::string(length - name.size(), 'x') + name, ""});
  }
  members.push_back({HourName(1), test::MakeRwFile("RW\3", {1})});
  const std::string path = "/rw/2016/RW201606.tar";
  test::MemoryFiles files;
  files.Put(path, test::TarBytes(members));
  SeenArchives seen;
  MonthArchive archive(files, path, seen);
  const std::size_t before = held.load();
  EXPECT_EQ(archive.Find(Names(1)), "/vsitar/" + path + "/" + HourName(1));
  EXPECT_EQ(archive.Find(Names(2, 45)), std::nullopt);
  EXPECT_EQ(archive.Find(Names(1)), "/vsitar/" + path + "/" + HourName(1));
  return held.load() - before;
}

TEST(ArchiveMemory, TheMembersBeforeAnHourCostNothingKept) {
  const std::size_t few = HeldAfterFinding(10, 99);
  for (const auto& [others, length] : {std::pair<int, size_t>{20000, 99}, {40000, 8}}) {
    SCOPED_TRACE(std::to_string(others) + " members of " + std::to_string(length) +
                 " characters");
    // libarchive's buffer of a name grows to the longest one read.
    EXPECT_LE(HeldAfterFinding(others, length), few + 1024);
  }
}

}  // namespace
}  // namespace rwpm
