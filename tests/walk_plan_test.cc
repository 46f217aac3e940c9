#include "walk/walk_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "support/memory_files.h"
#include "support/walk_scene.h"

namespace rwpm {
namespace {

using test::Archive;

// The segments as "first-last main" for the run's own thread, "first-last ahead" for a stretch
// walked ahead, and "first-last hourly" for a run of one-hour segments walked ahead.
std::string Shown(const std::vector<WalkSegment>& segments) {
  struct Part {
    size_t first, last;
    const char* kind;
  };
  std::vector<Part> parts;
  for (const WalkSegment& s : segments) {
    const HourStretch& h = s.hours;
    const char* kind = s.on_main ? "main" : h.last == h.first + 1 ? "hourly" : "ahead";
    if (kind == std::string("hourly") && !parts.empty() && parts.back().kind == kind &&
        parts.back().last == h.first) {
      parts.back().last = h.last;
    } else {
      parts.push_back({h.first, h.last, kind});
    }
  }
  std::string shown;
  for (const Part& part : parts) {
    if (!shown.empty()) shown += ", ";
    shown += std::to_string(part.first) + "-" + std::to_string(part.last) + " " + part.kind;
  }
  return shown;
}

// An empty file: the plan goes by names alone.
void Touch(test::MemoryFiles& files, const std::string& path) { files.Put(path, ""); }

// The files of a case, put in a tree in memory.
using Make = std::function<void(const Archive&, test::MemoryFiles&)>;

struct PlanCase {
  const char* what;
  int month, day, days;  // the period, in 2016
  Make make;             // its files
  const char* segments;  // as Shown writes them
  bool shared;           // the threads share an HDF5 map
};

const PlanCase kCases[] = {
    {"plain days and days without files: one stretch on the run's thread", 6, 1, 3,
     [](const Archive& a, test::MemoryFiles& t) {
       Touch(t, a.Folder(6) + Archive::Name(6, 1, 0));
       Touch(t, a.Folder(6) + Archive::Name(6, 3, 5, 45));
     },
     "0-72 main", false},
    {"hourly .gz and .bz2 files: an hour to a segment, between plain days", 6, 1, 4,
     [](const Archive& a, test::MemoryFiles& t) {
       Touch(t, a.Folder(6) + Archive::Name(6, 1, 0));
       Touch(t, a.Folder(6) + Archive::Name(6, 2, 3) + ".gz");
       Touch(t, a.Root() + Archive::Name(6, 3, 0, 45) + ".bz2");
       Touch(t, a.Folder(6) + Archive::Name(6, 4, 23));
     },
     "0-24 main, 24-72 hourly, 72-96 main", false},
    {"month archives: one segment for a month's days in a row, again after a plain day", 6, 29, 5,
     [](const Archive& a, test::MemoryFiles& t) {
       Touch(t, a.Year() + "RW201606.tar.gz");
       Touch(t, a.Year() + "RW-201607.tar");
       Touch(t, a.Folder(7) + Archive::Name(7, 2, 0));
     },
     "0-48 ahead, 48-72 ahead, 72-96 main, 96-120 ahead", false},
    {"daily HDF5 archives a day to a segment, .hdf5 files an hour", 3, 1, 3,
     [](const Archive& a, test::MemoryFiles& t) {
       Touch(t, a.Root() + "RW-hdf5-160301.tar.gz");
       Touch(t, a.Folder(3) + "RW-hdf5-160302.tar.gz");
       Touch(t, a.Folder(3) + Archive::Name(3, 3, 0) + ".hdf5");
     },
     "0-24 ahead, 24-48 ahead, 48-72 hourly", true},
};

// The plan of the case's period over its files.
WalkPlan PlanOf(const PlanCase& c) {
  test::MemoryFiles files;
  const Archive archive("/r/", &files);
  c.make(archive, files);
  const double start =
      EncodeDate(2016, static_cast<uint16_t>(c.month), static_cast<uint16_t>(c.day));
  return PlanSegments(files, archive.Root(), WalkDays(start, c.days));
}

TEST(WalkPlan, SegmentsFollowWhereEachDayIsKept) {
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const WalkPlan plan = PlanOf(c);
    EXPECT_EQ(Shown(plan.segments), c.segments);
    const bool ahead = std::any_of(plan.segments.begin(), plan.segments.end(),
                                   [](const WalkSegment& s) { return !s.on_main; });
    EXPECT_EQ(plan.readers > 0, ahead);
    EXPECT_EQ(plan.shared > 0, c.shared);
    const bool long_ahead = std::any_of(
        plan.segments.begin(), plan.segments.end(),
        [](const WalkSegment& s) { return !s.on_main && s.hours.last - s.hours.first > 1; });
    EXPECT_EQ(plan.may_fold, long_ahead);
  }
}

// However many threads are asked for, those that walk ahead, their readers and the segments they
// hold stay within the memory set aside, with the room for a fold that the segment replayed next
// never waits for, and a plan of any store still gets threads.
TEST(WalkPlan, ThreadsFitTheMemorySetAside) {
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const WalkPlan plan = PlanOf(c);
    for (int workers : {2, 3, 8, 64}) {
      SCOPED_TRACE(std::to_string(workers) + " threads asked for");
      const AheadFit fit = FitAhead(plan, workers);
      EXPECT_GE(fit.workers, 2);
      EXPECT_LE(fit.workers, std::min(workers, kMostWorkers));
      EXPECT_GE(fit.most_ahead, 1u);
      EXPECT_LE(plan.readers * static_cast<size_t>(fit.workers) + plan.shared +
                    fit.most_ahead * kSums + (plan.may_fold ? kFoldApart : 0),
                kAheadMemory);
    }
  }
}

}  // namespace
}  // namespace rwpm

namespace rwpm {
namespace {

// The threads that each store gets on 15 processors, as they were measured to run best within
// the memory (docs/DEVELOPING.md, Threads): a change of a store's figures or bound shows here.
TEST(WalkPlan, EachStoreGetsTheThreadsItWasTunedTo) {
  struct StoreThreads {
    const char* what;
    Make make;
    int workers;
  };
  const StoreThreads cases[] = {
      {".gz hours",
       [](const Archive& a, test::MemoryFiles& t) {
         Touch(t, a.Folder(6) + Archive::Name(6, 1, 0) + ".gz");
       },
       8},
      {".bz2 hours",
       [](const Archive& a, test::MemoryFiles& t) {
         Touch(t, a.Root() + Archive::Name(6, 1, 0) + ".bz2");
       },
       6},
      {"a month's archive",
       [](const Archive& a, test::MemoryFiles& t) { Touch(t, a.Year() + "RW201606.tar"); }, 13},
      {"the climatology's month archive",
       [](const Archive& a, test::MemoryFiles& t) {
         Touch(t, a.Year() + "RW2017.002_201606.tar.gz");
       },
       12},
      {".hdf5 hours",
       [](const Archive& a, test::MemoryFiles& t) {
         Touch(t, a.Folder(6) + Archive::Name(6, 1, 0) + ".hdf5");
       },
       7},
      {"daily HDF5 archives",
       [](const Archive& a, test::MemoryFiles& t) { Touch(t, a.Root() + "RW-hdf5-160601.tar.gz"); },
       7},
  };
  for (const StoreThreads& c : cases) {
    SCOPED_TRACE(c.what);
    const WalkPlan plan = PlanOf({c.what, 6, 1, 2, c.make, "", false});
    EXPECT_EQ(FitAhead(plan, 15).workers, c.workers);
  }
}

}  // namespace
}  // namespace rwpm
