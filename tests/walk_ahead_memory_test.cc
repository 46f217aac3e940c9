// A thread that walks ahead and finds no memory for a segment's sums leaves the segment to the
// run's own thread, which walks it as a run without threads would: the run does not fail for it.
// This file's program allocates through its own operator new, which refuses the threads other
// than the test's the large blocks of sums while the test says so.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "core/failure.h"
#include "support/grid_diff.h"
#include "support/temp_dir.h"
#include "support/walk_scene.h"

namespace {

std::atomic<bool> refuse_threads{false};
const std::thread::id test_thread = std::this_thread::get_id();

}  // namespace

void* operator new(std::size_t size) {
  if (size >= (std::size_t{1} << 20) && refuse_threads.load() &&
      std::this_thread::get_id() != test_thread) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace rwpm {
namespace {

TEST(WalkAheadMemory, SegmentsLeftByThreadsWalkedOnTheRunsThread) {
  test::TempDir dir;
  test::Archive archive(dir.path());
  archive.Day(6, 1, "gzip", {4});
  archive.Day(6, 2, "bzip2");
  archive.MonthArchive(7, 1, 1);
  archive.Day(7, 2, "gzip");
  archive.Change(archive.Folder(7) + test::Archive::Name(7, 2, 5) + ".gz", "truncate -s -40 P");
  const test::Walked alone = test::Walk(dir.path(), 6, 1, 32, 1);
  ASSERT_EQ(alone.code, io_code::kDataError);
  refuse_threads = true;
  const test::Walked ahead = test::Walk(dir.path(), 6, 1, 32, 4);
  refuse_threads = false;
  EXPECT_EQ(ahead.out, alone.out);
  EXPECT_EQ(ahead.code, alone.code);
  EXPECT_TRUE(test::SameTotals(alone.totals, ahead.totals));
}

}  // namespace
}  // namespace rwpm
