// Walking stretches of the period on worker threads ahead of the run's own thread, where the
// hours' files are compressed or in HDF5 and their decompression, not the disk, takes the time.
// What the run's thread then does with a stretch is what it would have done walking it itself:
// the same lines in the same order, the same cells added, the same failure after the same line.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sum_grid.h"
#include "walk/walk_hours.h"
#include "walk/walk_plan.h"

namespace rwpm {

class WalkAhead {
 public:
  /// Starts up to `workers` threads, which take the segments not on main in order, as long as
  /// at most `most_ahead` (at least one) sums are held by the segments taken and not yet
  /// replayed: a segment's own, and two more once they fold, which waits for room (the segment
  /// that the run's thread replays next folds at once, into room of its own beside those). No
  /// thread when none can be started: Replay then walks each segment itself, as it walks those
  /// left when every thread ended for want of memory for its readers. The threads' lookups read
  /// `files`, with the room `room` (a segment that meets a stream it has no room for is walked
  /// by Replay). With `ends`, a segment holding the end of a stretch before its last hour is
  /// walked in pieces cut there, each handed on once walked (its sums one more of `most_ahead`,
  /// but for the segment replayed next, which takes room of one more beside those when they are
  /// taken), so that Replay tells a piece while the thread walks the next.
  WalkAhead(const FileSystem& files, const std::string& Pfad, const std::vector<PeriodDay>& days,
            const std::vector<WalkSegment>& segments, int workers, size_t most_ahead,
            SharedGridMaps& maps, SeenArchives& seen, LookupRoom room = {},
            const StretchEnds* ends = nullptr);
  /// Stops the threads before their next hour and waits for them.
  ~WalkAhead();
  WalkAhead(const WalkAhead&) = delete;
  WalkAhead& operator=(const WalkAhead&) = delete;

  /// Segment i (not on main), once walked: its lines told to `walk.lines`, its cells added into
  /// Summe, then its failure raised; piece by piece, each stretch's end in it told to
  /// `walk.ends` as WalkHours tells it (Walked after its piece, and Checked for all once the
  /// segment's archives are checked). Segments are replayed in order. Without threads, or when
  /// the thread ran out of memory, the segment (or what is left of it) is walked here, with
  /// `walk` (the run's thread's walk of the same days under the same `Pfad`).
  void Replay(size_t i, const HourWalk& walk, SumGrid& Summe);

 private:
  // A piece of a segment that a thread walked: the whole segment, or a part cut at the end of a
  // stretch.
  struct Piece {
    std::unique_ptr<SumGrid> Summe;
    std::vector<std::pair<bool, std::string>> lines;  // missing?, then the line or the path
    size_t last = 0;            // the hour after it
    bool ends_stretch = false;  // a stretch ends with it
    // The memory it holds, given back once it is replayed.
    struct Room {
      size_t taken = 0;         // of most_ahead_: its sums', and its fold's
      bool apart = false;       // its sums in the room kept for the segment replayed next
      bool fold_apart = false;  // folded into the room kept for the segment replayed next
    } room;
  };
  // What a thread made of a segment.
  struct Walked {
    std::deque<Piece> pieces;  // cut at the ends of stretches, walked and not yet replayed
    Piece final;               // the rest up to the failure or the segment's end, once done
    std::exception_ptr failure;
    bool done = false;
  };
  class Log;
  class Fold;
  class Pieces;

  void Work();
  // Walks segment i with `hours`, into Summe (cleared; made when null), to its end or failure.
  void WalkSegmentAhead(size_t i, HourLookup& hours, std::unique_ptr<SumGrid> Summe);
  // Waits until segment i's sums, those of `piece`, may fold (Fold::Take).
  void TakeFold(size_t i, Piece& piece);
  // Hands on `piece` of segment i, whose sums are in Summe, up to `hour`, and makes Summe the
  // sums of the next piece, once there is room for them.
  void HandOn(size_t i, size_t hour, Piece& piece, SumGrid& Summe, FoldRoom& fold);
  // Gives back what a piece held once told and added, with its sums unless they folded.
  void GiveBack(Piece& piece);
  // Ends the replay of segment i.
  void EndReplay(size_t i);
  // The first segment not on main from i on, or segments_.size().
  size_t AheadFrom(size_t i) const;

  const FileSystem& files_;
  const std::string& Pfad_;
  const std::vector<PeriodDay>& days_;
  const std::vector<WalkSegment>& segments_;
  const size_t most_ahead_;
  SharedGridMaps& maps_;
  SeenArchives& seen_;
  const LookupRoom room_;
  const StretchEnds* const ends_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Walked> walked_;  // by segment
  size_t next_ = 0;             // the segment a thread takes next
  size_t taken_ = 0;            // sums held by segments taken and not replayed, folds counted
  size_t replay_next_ = 0;      // the segment that the run's thread replays next
  bool fold_apart_taken_ = false;
  bool piece_apart_taken_ = false;
  int live_ = 0;                // threads that took or may take segments
  // Sums given back by Replay, for the next segments: memory that the threads take again rather
  // than the allocator's, which keeps what a thread frees for that thread.
  std::vector<std::unique_ptr<SumGrid>> spare_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace rwpm
