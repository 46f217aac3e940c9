// The plan of a walk: the period cut into stretches that one thread walks as a whole, by where
// each day's hours are kept, and what walking them ahead on threads holds in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sum_grid.h"
#include "hours/seen_archives.h"
#include "platform/file_system.h"
#include "walk/walk_hours.h"

namespace rwpm {

/// Threads beyond the memory's bound: the processors that a run may use, up to this many (fewer
/// for stores where more threads would only wait: for the run's thread, or for room for their
/// next hour).
constexpr int kMostWorkers = 15;

/// What walking ahead may hold beyond what a run holds on its own (12 MB: the program, its sums
/// and its own readers; 3.2 MB more once its sums fold, as a long period's do), so that a run
/// stays within 64 MB on any number of processors.
constexpr size_t kAheadMemory = 47 * 1024 * 1024;

/// The sums of a segment, an hour's or a month's: its 16-bit counters, as real sums of a segment
/// never fold (SumGrid). Data whose cells sum to more than 3276.7 mm in a month make a month's
/// sums fold, which takes another 3.2 MB: twice kSums of the threads' memory, which the fold
/// waits for (WalkAhead), and room of that size kept apart for the segment replayed next.
constexpr size_t kSums = SumGrid::kCells * sizeof(uint16_t);
constexpr size_t kFoldSums = 2;  // a fold's 32-bit subtotals, in kSums
constexpr size_t kFoldApart = kFoldSums * kSums;

/// A stretch of the period's hours that one thread walks as a whole.
struct WalkSegment {
  HourStretch hours;
  bool on_main = false;  // walked by the run's own thread when its turn comes
};

/// The segments of a period, and what the threads walking them ahead hold besides their sums.
struct WalkPlan {
  std::vector<WalkSegment> segments;
  size_t readers = 0;  // of the dearest store
  size_t shared = 0;   // of all threads
  int most_workers = kMostWorkers;  // that can be kept busy, for the plan's stores
  bool may_fold = false;  // a segment walked ahead is more than an hour, whose sums may fold
  bool bzip2 = false;     // `readers` has room for an hour compressed with bzip2
  // A segment walked ahead holds the end of a stretch that a result is written for before its
  // last hour: its sums are handed on piece by piece (WalkAhead), and the segment replayed next
  // takes a piece's sums beside the others'.
  bool pieces = false;
};

/// The period `days` of the archive at Pfad of `files` cut into segments by where each day's first hour
/// with a file is kept (ProbeStore), as the store's row says (StoreNeeds::cut): days of plain
/// files, and days without any, stay on the run's thread, read in order as the disk gives them
/// best; the days of a month's archive are one segment, as the archive is read once from its
/// start; a daily archive is one; a day of compressed or HDF5 files is an hour to a segment. Its
/// threads' readers and what they share are those of the dearest store, its threads at most those
/// of the store that keeps the fewest busy. The months' tars of daily archives are indexed
/// through `seen`, the run's (which its walk then finds them in), or the plan's own.
WalkPlan PlanSegments(const FileSystem& files, const std::string& Pfad,
                      const std::vector<PeriodDay>& days, SeenArchives* seen = nullptr);

/// How many threads walk a plan ahead, and how many segments they may hold walked and not yet
/// replayed (WalkAhead takes at least one).
struct AheadFit {
  int workers = 0;
  size_t most_ahead = 0;
};

/// Of `workers` threads (more than one), as many as kAheadMemory allows beside what the plan's
/// threads share (and kFoldApart when its sums may fold, kSums more when they go in pieces), each
/// with its readers and a segment's sums, and at most plan.most_workers; what is left holds the segments walked and not yet
/// replayed, and their folds.
AheadFit FitAhead(const WalkPlan& plan, int workers);

}  // namespace rwpm
