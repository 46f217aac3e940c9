// A thread that walks ahead and finds no memory for a segment's sums, or for its readers, leaves
// the segment to the run's own thread, which walks it as a run without threads would: the run
// does not fail for it. Sums that fold on the threads take the room the walk gives them and no
// more. This file's program allocates through its own operator new, which refuses the threads
// other than the test's the large blocks (of sums; with the aligned ones, of the readers' RW
// buffer) while the test says so, and counts the sums' blocks held at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "core/calendar.h"
#include "core/failure.h"
#include "hours/hour_lookup.h"
#include "support/byte_streams.h"
#include "support/grid_diff.h"
#include "support/memory_files.h"
#include "support/rw_files.h"
#include "support/sum_totals.h"
#include "support/walk_scene.h"
#include "walk/walk_ahead.h"
#include "walk/walk_plan.h"

namespace {

std::atomic<bool> refuse_threads{false};
std::atomic<bool> refuse_aligned{false};
const std::thread::id test_thread = std::this_thread::get_id();

// The blocks of a grid's 16-bit sums and of its 32-bit subtotals, in bytes held and at most.
constexpr std::size_t kSumsBlock = 900 * 900 * 2, kFoldBlock = 900 * 900 * 4;
std::atomic<std::size_t> sums_held{0}, sums_most{0};

// Every block carries its size before it, for the count.
constexpr std::size_t kHead = alignof(std::max_align_t);

bool Refused(bool refuse) { return refuse && std::this_thread::get_id() != test_thread; }

}  // namespace

void* operator new(std::size_t size) {
  if (size >= (std::size_t{1} << 20) && Refused(refuse_threads.load())) throw std::bad_alloc();
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHead));
  if (p == nullptr) throw std::bad_alloc();
  std::memcpy(p, &size, sizeof size);
  if (size == kSumsBlock || size == kFoldBlock) {
    const std::size_t held = sums_held += size;
    std::size_t most = sums_most.load();
    while (held > most && !sums_most.compare_exchange_weak(most, held)) {
    }
  }
  return p + kHead;
}
void* operator new[](std::size_t size) { return operator new(size); }
namespace {

void Release(void* p) {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHead;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (size == kSumsBlock || size == kFoldBlock) sums_held -= size;
  std::free(block);
}

}  // namespace

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  if (Refused(refuse_aligned.load())) throw std::bad_alloc();
  const auto a = static_cast<std::size_t>(alignment);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace rwpm {
namespace {

// The lines of a walk, counted.
class CountedLines final : public HourLines {
 public:
  void Found(const std::string&) override { ++found; }
  void Missing(const std::string&) override { ++missing; }
  int found = 0, missing = 0;
};

// The tree of these tests' hours, whose looks are not kept: they would take blocks that the
// threads are refused.
const std::string kRoot = "/r/";
struct Tree {
  Tree() { files.KeepLooks(false); }
  test::MemoryFiles files;
  test::Archive archive{kRoot, &files};
};

// June 1 to July 2 walked on the run's thread alone (failing with `code`), then on four threads
// while `refuse` makes their allocations fail: the same lines, code and sums.
void ExpectAheadAsAlone(const FileSystem& files, std::atomic<bool>& refuse, int32_t code) {
  const test::Walked alone = test::Walk(files, kRoot, 6, 1, 32, 1);
  ASSERT_EQ(alone.code, code);
  refuse = true;
  const test::Walked ahead = test::Walk(files, kRoot, 6, 1, 32, 4);
  refuse = false;
  EXPECT_EQ(ahead.out, alone.out);
  EXPECT_EQ(ahead.code, alone.code);
  EXPECT_TRUE(test::SameTotals(alone.totals, ahead.totals));
}

TEST(WalkAheadMemory, SegmentsLeftByThreadsWalkedOnTheRunsThread) {
  Tree tree;
  test::Archive& archive = tree.archive;
  archive.Day(6, 1, "gzip", {4});
  archive.Day(6, 2, "bzip2");
  archive.MonthArchive(7, 1, 1);
  archive.Day(7, 2, "gzip");
  archive.Cut(archive.Folder(7) + test::Archive::Name(7, 2, 5) + ".gz", 40);
  ExpectAheadAsAlone(tree.files, refuse_threads, io_code::kDataError);
}

// Threads that find no room for their readers take no segment: the run's thread walks them all.
TEST(WalkAheadMemory, SegmentsOfThreadsWithoutReadersWalkedOnTheRunsThread) {
  Tree tree;
  test::Archive& archive = tree.archive;
  archive.Day(6, 1, "gzip", {4});
  archive.MonthArchive(7, 1, 1);
  archive.Day(7, 2, "bzip2");
  ExpectAheadAsAlone(tree.files, refuse_aligned, 0);
}

// Four months' archives whose sums fold (17 hours of 4095 in every cell), walked ahead by four
// threads that may hold three segments' sums: the folds wait for room, but that of the segment
// replayed next, which has room apart; the sums held at once stay within those and the run's own
// sums and their fold, and every cell gets every hour.
TEST(WalkAheadMemory, FoldsOfTheThreadsSumsStayWithinTheirRoom) {
  Tree tree;
  std::string hour = "RW\3";
  for (size_t i = 0; i < SumGrid::kCells; ++i) hour += std::string("\xff\x0f", 2);
  constexpr int kMonths = 4, kHours = 17;
  for (int month = 6; month < 6 + kMonths; ++month) {
    std::vector<test::PackedMember> members;
    for (int h = 0; h < kHours; ++h) members.push_back({test::Archive::Name(month, 1, h), hour});
    tree.files.Put(kRoot + "2016/RW20160" + std::to_string(month) + ".tar.gz",
                   test::TarBytes(members, "gzip"));
  }
  const std::vector<PeriodDay> days = WalkDays(EncodeDate(2016, 6, 1), 122);
  const WalkPlan plan = PlanSegments(tree.files, kRoot, days);
  ASSERT_EQ(std::count_if(plan.segments.begin(), plan.segments.end(),
                          [](const WalkSegment& s) { return !s.on_main; }),
            kMonths);
  SharedGridMaps maps(4);
  SeenArchives seen;
  HourLookup hours(tree.files, &maps, &seen);
  CountedLines lines;
  const HourWalk walk{kRoot, days, hours, lines, nullptr, nullptr};
  auto Summe = std::make_unique<SumGrid>();
  constexpr size_t kMostAhead = 3;
  sums_most = sums_held.load();
  const size_t before = sums_held.load();
  {
    WalkAhead ahead(tree.files, kRoot, days, plan.segments, 4, kMostAhead, maps, seen);
    for (size_t i = 0; i < plan.segments.size(); ++i) {
      if (plan.segments[i].on_main) {
        WalkHours(walk, plan.segments[i].hours, *Summe);
      } else {
        ahead.Replay(i, walk, *Summe);
      }
    }
  }
  // The threads' room, that kept apart, and the run's sums folded (which it holds already).
  EXPECT_LE(sums_most.load() - before, (kMostAhead + 2 + 2) * kSumsBlock);
  EXPECT_EQ(lines.found, kMonths * kHours);
  EXPECT_EQ(test::TotalAt(*Summe, 1, 1), uint64_t{kMonths} * kHours * 4095);
  EXPECT_EQ(test::TotalAt(*Summe, 900, 900), uint64_t{kMonths} * kHours * 4095);
}

// Month archives compressed with bzip2, or holding hours so compressed, where the threads'
// memory was reckoned without libbz2's block table: a lookup without that room refuses them as
// memory it lacks, and the walk on threads leaves their segments to the run's thread, with the
// lines and sums of a walk without threads.
TEST(WalkAheadMemory, Bzip2WithinArchivesLeftToTheRunsThread) {
  Tree tree;
  const auto hour = [](int marker) {
    std::string bytes = "RW\3" + std::string(2 * SumGrid::kCells, '\0');
    bytes[3] = static_cast<char>(marker);
    return bytes;
  };
  const struct {
    int month;
    const char* member_suffix;
    const char* filter;  // of the archive itself
  } months[] = {{6, ".bz2", "gzip"}, {7, "", "bzip2"}, {8, "", "gzip"}, {9, ".bz2", "gzip"}};
  for (const auto& m : months) {
    std::vector<test::PackedMember> members;
    for (int h = 0; h < 3; ++h) {
      const std::string bytes = hour(m.month * 10 + h);
      members.push_back({test::Archive::Name(m.month, 1, h) + m.member_suffix,
                         *m.member_suffix != '\0' ? test::Bzip2(bytes) : bytes});
    }
    tree.files.Put(kRoot + "2016/RW20160" + std::to_string(m.month) + ".tar.gz",
                   test::TarBytes(members, m.filter));
  }

  for (const auto& [month, reason] : {std::pair{6, "a member"}, {7, "the archive"}}) {
    SCOPED_TRACE(reason);
    const HourPlace place{kRoot, {2016, month, 1}};
    HourLookup without(tree.files, nullptr, nullptr, LookupRoom{false, false});
    SumGrid Summe;
    EXPECT_THROW(
        {
          const auto found = without.Find(place, 0);
          if (found) without.Add(*found, Summe);
        },
        std::bad_alloc);
    HourLookup with(tree.files);
    const auto found = with.Find(place, 0);
    ASSERT_TRUE(found);
    with.Add(*found, Summe);
    EXPECT_EQ(test::TotalAt(Summe, 1, 1), static_cast<uint64_t>(month * 10));
  }

  const test::Walked alone = test::Walk(tree.files, kRoot, 6, 1, 122, 1);
  const test::Walked ahead = test::Walk(tree.files, kRoot, 6, 1, 122, 4);
  EXPECT_EQ(alone.code, 0);
  EXPECT_EQ(ahead.out, alone.out);
  EXPECT_EQ(ahead.code, alone.code);
  EXPECT_TRUE(test::SameTotals(alone.totals, ahead.totals));
  ASSERT_FALSE(alone.totals.empty());
  EXPECT_EQ(alone.totals[0], (60u + 70 + 80 + 90) * 3 + 4 * (0 + 1 + 2));  // column 1, row 1
}

}  // namespace
}  // namespace rwpm
