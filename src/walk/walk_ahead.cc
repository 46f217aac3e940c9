#include "walk/walk_ahead.h"

#include <algorithm>
#include <new>
#include <memory>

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

// The room that a segment's sums take when they fold, asked for by the sums themselves.
class WalkAhead::Fold final : public FoldRoom {
 public:
  Fold(WalkAhead& ahead, size_t i) : ahead_(ahead), i_(i) {}
  void Take() override { ahead_.TakeFold(i_); }

 private:
  WalkAhead& ahead_;
  size_t i_;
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

WalkAhead::WalkAhead(const FileSystem& files, const std::string& Pfad,
                     const std::vector<PeriodDay>& days, const std::vector<WalkSegment>& segments,
                     int workers, size_t most_ahead, SharedGridMaps& maps, SeenArchives& seen,
                     LookupRoom room)
    : files_(files),
      Pfad_(Pfad),
      days_(days),
      segments_(segments),
      most_ahead_(std::max<size_t>(1, most_ahead)),
      maps_(maps),
      seen_(seen),
      room_(room),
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
  Walked& walked = walked_[i];
  try {
    if (Summe) {
      Summe->Clear();
    } else {
      Summe = std::make_unique<SumGrid>();
    }
    walked.Summe = std::move(Summe);
    Fold fold(*this, i);
    walked.Summe->SetFoldRoom(&fold);
    Log log(walked.lines);
    try {
      WalkHours({Pfad_, days_, hours, log, &stop_}, segments_[i].hours, *walked.Summe);
    } catch (...) {
      walked.Summe->SetFoldRoom(nullptr);
      throw;
    }
    walked.Summe->SetFoldRoom(nullptr);
  } catch (const Stopped&) {
  } catch (...) {
    // Raised on the run's thread after the lines before it, as if met there.
    walked.failure = std::current_exception();
  }
}

// Room beside the sums held (which the segment replayed next never waits for: it takes the room
// kept apart for it), as the replays give it back.
void WalkAhead::TakeFold(size_t i) {
  std::unique_lock<std::mutex> lock(mutex_);
  Walked& walked = walked_[i];
  changed_.wait(lock, [&] {
    return stop_ || taken_ + kFoldSums <= most_ahead_ ||
           (i == replay_next_ && !fold_apart_taken_);
  });
  if (stop_) throw Stopped();
  if (taken_ + kFoldSums <= most_ahead_) {
    taken_ += kFoldSums;
    walked.fold_taken = kFoldSums;
  } else {
    fold_apart_taken_ = true;
    walked.fold_apart = true;
  }
}

void WalkAhead::GiveBack(size_t i, Walked& walked) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    taken_ -= 1 + walked.fold_taken;
    if (walked.fold_apart) fold_apart_taken_ = false;
    replay_next_ = AheadFrom(i + 1);
    // Sums that folded go with their subtotals: what is kept is a segment's 16-bit sums.
    try {
      if (walked.Summe && !walked.Summe->Folded()) spare_.push_back(std::move(walked.Summe));
    } catch (const std::bad_alloc&) {
    }
    walked.Summe.reset();  // no room to keep it: the next segment allocates its own
  }
  changed_.notify_all();
}

void WalkAhead::Replay(size_t i, const HourWalk& walk, SumGrid& Summe) {
  bool left = threads_.empty();
  Walked walked;
  if (!left) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Not taken once every thread has ended: no thread takes it any more.
    changed_.wait(lock, [&] { return walked_[i].done || (live_ == 0 && next_ <= i); });
    if (walked_[i].done) {
      walked = std::move(walked_[i]);
    } else {
      left = true;
      replay_next_ = AheadFrom(i + 1);
    }
  }
  if (left) {
    WalkHours(walk, segments_[i].hours, Summe);
    return;
  }
  // Given back once told and added, so that the threads go on only as far as memory allows.
  struct Giving {
    WalkAhead& ahead;
    size_t i;
    Walked& walked;
    ~Giving() { ahead.GiveBack(i, walked); }
  } give_back{*this, i, walked};
  if (walked.failure && IsLackOfMemory(walked.failure)) {
    // Memory that a thread could not get, beside the others, need not fail the run: the segment
    // is walked here instead, as it would be without threads.
    walked.Summe.reset();
    WalkHours(walk, segments_[i].hours, Summe);
    return;
  }
  for (const auto& [missing, text] : walked.lines) {
    if (missing) {
      walk.lines.Missing(text);
    } else {
      walk.lines.Found(text);
    }
  }
  if (walked.Summe) Summe.AddGrid(*walked.Summe);
  if (walked.failure) std::rethrow_exception(walked.failure);
}

}  // namespace rwpm
