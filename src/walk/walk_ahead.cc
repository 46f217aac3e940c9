#include "walk/walk_ahead.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace rwpm {

namespace {

bool IsLackOfMemory(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
  }
  return false;
}

// Raised into a walk waiting for room to fold when the walk ahead stops: its segment is never
// replayed.
struct Stopped {};

}  // namespace

// The room that a piece's sums take when they fold, asked for by the sums themselves.
class WalkAhead::Fold final : public FoldRoom {
 public:
  Fold(WalkAhead& ahead, size_t i, Piece& piece) : ahead_(ahead), i_(i), piece_(piece) {}
  void Take() override { ahead_.TakeFold(i_, piece_); }

 private:
  WalkAhead& ahead_;
  size_t i_;
  Piece& piece_;
};

// The lines of a segment walked ahead, kept until the run's thread tells them.
class WalkAhead::Log final : public HourLines {
 public:
  explicit Log(std::vector<std::pair<bool, std::string>>& lines) : lines_(lines) {}
  void Found(const std::string& line) override { lines_.emplace_back(false, line); }
  void Missing(const std::string& DateiName) override { lines_.emplace_back(true, DateiName); }

 private:
  std::vector<std::pair<bool, std::string>>& lines_;
};

// The ends of stretches in a segment walked ahead: the piece before each is handed on, and the
// run's thread tells them. The archives are checked only at the segment's end, which its replay
// tells.
class WalkAhead::Pieces final : public StretchEnds {
 public:
  Pieces(WalkAhead& ahead, size_t i, Piece& piece, FoldRoom& fold)
      : ahead_(ahead), i_(i), piece_(piece), fold_(fold) {}
  bool EndsAt(size_t hour) const override { return ahead_.ends_->EndsAt(hour); }
  void Walked(size_t hour, SumGrid& Summe) override {
    if (hour < ahead_.segments_[i_].hours.last) {
      ahead_.HandOn(i_, hour, piece_, Summe, fold_);
    } else {
      piece_.ends_stretch = true;  // the segment's last piece, handed on as it ends
    }
  }
  void Checked(size_t) override {}

 private:
  WalkAhead& ahead_;
  size_t i_;
  Piece& piece_;
  FoldRoom& fold_;
};

WalkAhead::WalkAhead(const FileSystem& files, const std::string& Pfad,
                     const std::vector<PeriodDay>& days, const std::vector<WalkSegment>& segments,
                     int workers, size_t most_ahead, SharedGridMaps& maps, SeenArchives& seen,
                     LookupRoom room, const StretchEnds* ends)
    : files_(files),
      Pfad_(Pfad),
      days_(days),
      segments_(segments),
      most_ahead_(std::max<size_t>(1, most_ahead)),
      maps_(maps),
      seen_(seen),
      room_(room),
      ends_(ends),
      walked_(segments.size()),
      replay_next_(AheadFrom(0)) {
  threads_.reserve(static_cast<size_t>(std::max(workers, 0)));
  for (int t = 0; t < workers; ++t) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++live_;
    }
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::exception&) {
      // No room for another thread's stack or state: the threads started do the work; with
      // none, Replay does it.
      const std::lock_guard<std::mutex> lock(mutex_);
      --live_;
      break;
    }
  }
}

WalkAhead::~WalkAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

size_t WalkAhead::AheadFrom(size_t i) const {
  while (i < segments_.size() && segments_[i].on_main) ++i;
  return i;
}

void WalkAhead::Work() {
  // Kept from segment to segment: the readers' memory, and a month's archive where the same
  // thread walks on in it. Another thread may open that archive again by its name. Without room
  // for the readers the thread takes nothing: the others, or the run's thread, walk its share.
  std::unique_ptr<HourLookup> lookup;
  try {
    lookup = std::make_unique<HourLookup>(files_, &maps_, &seen_, room_);
  } catch (const std::bad_alloc&) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      --live_;
    }
    changed_.notify_all();
    return;
  }
  HourLookup& hours = *lookup;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (next_ < segments_.size() && segments_[next_].on_main) ++next_;
    if (stop_ || next_ == segments_.size()) return;
    const size_t i = next_;
    // Nothing is replayed yet that was taken after the one the run's thread waits for, so the
    // limit never holds that one back.
    if (taken_ >= most_ahead_) {
      changed_.wait(lock);
      continue;
    }
    ++next_;
    ++taken_;
    std::unique_ptr<SumGrid> Summe;
    if (!spare_.empty()) {
      Summe = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    WalkSegmentAhead(i, hours, std::move(Summe));
    lock.lock();
    walked_[i].done = true;
    changed_.notify_all();
  }
}

void WalkAhead::WalkSegmentAhead(size_t i, HourLookup& hours, std::unique_ptr<SumGrid> Summe) {
  Piece piece;
  piece.room.taken = 1;  // taken by Work
  piece.last = segments_[i].hours.last;
  std::exception_ptr failure;
  try {
    if (Summe) {
      Summe->Clear();
    } else {
      Summe = std::make_unique<SumGrid>();
    }
    piece.Summe = std::move(Summe);
    // The walk adds into this one grid; a piece handed on takes its sums and leaves it cleared.
    SumGrid& sums = *piece.Summe;
    Fold fold(*this, i, piece);
    sums.SetFoldRoom(&fold);
    Log log(piece.lines);
    Pieces pieces(*this, i, piece, fold);
    try {
      WalkHours({Pfad_, days_, hours, log, &stop_, ends_ != nullptr ? &pieces : nullptr},
                segments_[i].hours, sums);
    } catch (...) {
      sums.SetFoldRoom(nullptr);
      throw;
    }
    sums.SetFoldRoom(nullptr);
  } catch (const Stopped&) {
  } catch (...) {
    // Raised on the run's thread after the lines before it, as if met there.
    failure = std::current_exception();
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  walked_[i].final = std::move(piece);
  walked_[i].failure = failure;
}

void WalkAhead::HandOn(size_t i, size_t hour, Piece& piece, SumGrid& Summe, FoldRoom& fold) {
  // The piece goes first, with the sums' memory: the room for the next is given back by the
  // replay of those before it, this one among them.
  {
    Piece done;
    done.Summe = std::make_unique<SumGrid>(std::move(Summe));
    done.Summe->SetFoldRoom(nullptr);
    done.lines = std::exchange(piece.lines, {});
    done.last = hour;
    done.ends_stretch = true;
    done.room = std::exchange(piece.room, {});
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      walked_[i].pieces.push_back(std::move(done));
    }
    changed_.notify_all();
  }
  std::unique_ptr<SumGrid> sums;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The segment replayed next never waits for the others: its pieces are told as they come,
    // which gives back the room kept apart for one of them.
    changed_.wait(lock, [&] {
      return stop_ || taken_ < most_ahead_ || (i == replay_next_ && !piece_apart_taken_);
    });
    if (stop_) throw Stopped();
    if (taken_ < most_ahead_) {
      ++taken_;
      piece.room.taken = 1;
    } else {
      piece_apart_taken_ = true;
      piece.room.apart = true;
    }
    if (!spare_.empty()) {
      sums = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // Without memory for them, the room taken goes back with the piece, the segment's last.
  if (sums) {
    sums->Clear();
  } else {
    sums = std::make_unique<SumGrid>();
  }
  Summe = std::move(*sums);
  Summe.SetFoldRoom(&fold);
}

// Room beside the sums held (which the segment replayed next never waits for: it takes the room
// kept apart for it), as the replays give it back.
void WalkAhead::TakeFold(size_t i, Piece& piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    return stop_ || taken_ + kFoldSums <= most_ahead_ ||
           (i == replay_next_ && !fold_apart_taken_);
  });
  if (stop_) throw Stopped();
  if (taken_ + kFoldSums <= most_ahead_) {
    taken_ += kFoldSums;
    piece.room.taken += kFoldSums;
  } else {
    fold_apart_taken_ = true;
    piece.room.fold_apart = true;
  }
}

void WalkAhead::GiveBack(Piece& piece) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Piece::Room room = std::exchange(piece.room, {});
    taken_ -= room.taken;
    if (room.apart) piece_apart_taken_ = false;
    if (room.fold_apart) fold_apart_taken_ = false;
    // Sums that folded go with their subtotals: what is kept is a segment's 16-bit sums.
    try {
      if (piece.Summe && !piece.Summe->Folded()) spare_.push_back(std::move(piece.Summe));
    } catch (const std::bad_alloc&) {
    }
    piece.Summe.reset();  // no room to keep it: the next segment allocates its own
  }
  changed_.notify_all();
}

void WalkAhead::EndReplay(size_t i) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    replay_next_ = AheadFrom(i + 1);
  }
  changed_.notify_all();
}

void WalkAhead::Replay(size_t i, const HourWalk& walk, SumGrid& Summe) {
  const HourStretch hours = segments_[i].hours;
  if (threads_.empty()) {
    WalkHours(walk, hours, Summe);
    return;
  }
  // Ends the replay however it ends, so that the threads go on only as far as memory allows.
  struct Ending {
    WalkAhead& ahead;
    size_t i;
    ~Ending() { ahead.EndReplay(i); }
  } ending{*this, i};
  size_t from = hours.first;  // the first hour not told yet
  for (;;) {
    Piece piece;
    bool final = false;
    std::exception_ptr failure;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      Walked& walked = walked_[i];
      // Not taken once every thread has ended: no thread takes it any more.
      changed_.wait(lock, [&] {
        return !walked.pieces.empty() || walked.done || (live_ == 0 && next_ <= i);
      });
      if (!walked.pieces.empty()) {
        piece = std::move(walked.pieces.front());
        walked.pieces.pop_front();
      } else if (walked.done) {
        piece = std::move(walked.final);
        failure = walked.failure;
        final = true;
      } else {
        lock.unlock();
        EndReplay(i);
        WalkHours(walk, hours, Summe);
        return;
      }
    }
    // Given back once told and added.
    struct Giving {
      WalkAhead& ahead;
      Piece& piece;
      ~Giving() { ahead.GiveBack(piece); }
    } give_back{*this, piece};
    if (failure && IsLackOfMemory(failure)) {
      // Memory that a thread could not get, beside the others, need not fail the run: the rest
      // of the segment is walked here instead, as it would be without threads. Its archive is
      // read again from its start, so that the hours told before are checked with it.
      EndReplay(i);
      WalkHours(walk, {from, hours.last}, Summe);
      return;
    }
    for (const auto& [missing, text] : piece.lines) {
      if (missing) {
        walk.lines.Missing(text);
      } else {
        walk.lines.Found(text);
      }
    }
    if (piece.Summe) Summe.AddGrid(*piece.Summe);
    if (failure) std::rethrow_exception(failure);
    if (piece.ends_stretch && walk.ends != nullptr) walk.ends->Walked(piece.last, Summe);
    from = piece.last;
    if (final) {
      if (walk.ends != nullptr) walk.ends->Checked(hours.last);
      return;
    }
  }
}

}  // namespace rwpm
