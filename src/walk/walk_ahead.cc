#include "walk/walk_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>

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

}  // namespace

// The lines of a segment walked ahead, kept until the run's thread tells them.
class WalkAhead::Log final : public HourLines {
 public:
  explicit Log(std::vector<std::pair<bool, std::string>>& lines) : lines_(lines) {}
  void Found(const std::string& line) override { lines_.emplace_back(false, line); }
  void Missing(const std::string& DateiName) override { lines_.emplace_back(true, DateiName); }

 private:
  std::vector<std::pair<bool, std::string>>& lines_;
};

WalkAhead::WalkAhead(const std::string& Pfad, const std::vector<WalkDay>& days,
                     const std::vector<WalkSegment>& segments, int workers,
                     size_t most_ahead, SharedGridMaps& maps, SeenArchives& seen)
    : Pfad_(Pfad),
      days_(days),
      segments_(segments),
      most_ahead_(std::max<size_t>(1, most_ahead)),
      maps_(maps),
      seen_(seen),
      walked_(segments.size()) {
  for (int t = 0; t < workers; ++t) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // the threads started do the work; with none, Replay does it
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

void WalkAhead::Work() {
  // Kept from segment to segment: the readers' memory, and a month's archive where the same
  // thread walks on in it. Another thread may open that archive again by its name.
  HourLookup hours(&maps_, &seen_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (next_ < segments_.size() && segments_[next_].on_main) ++next_;
    if (stop_ || next_ == segments_.size()) return;
    const size_t i = next_;
    // Nothing is replayed yet that was taken after the one the run's thread waits for, so the
    // limit never holds that one back.
    if (taken_ == most_ahead_) {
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
    Log log(walked.lines);
    WalkHours({Pfad_, days_, hours, log, &stop_}, Stretch(i), *walked.Summe);
  } catch (...) {
    // Raised on the run's thread after the lines before it, as if met there.
    walked.failure = std::current_exception();
  }
}

void WalkAhead::Replay(size_t i, const HourWalk& walk, SumGrid& Summe) {
  if (threads_.empty()) {
    WalkHours(walk, Stretch(i), Summe);
    return;
  }
  Walked walked;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return walked_[i].done; });
    walked = std::move(walked_[i]);
  }
  // Given back once told and added, so that the threads go on only as far as memory allows.
  struct GiveBack {
    WalkAhead& ahead;
    std::unique_ptr<SumGrid>& Summe;
    ~GiveBack() {
      {
        const std::lock_guard<std::mutex> lock(ahead.mutex_);
        --ahead.taken_;
        try {
          if (Summe) ahead.spare_.push_back(std::move(Summe));
        } catch (const std::bad_alloc&) {
          Summe.reset();  // no room to keep it: the next segment allocates its own
        }
      }
      ahead.changed_.notify_all();
    }
  } give_back{*this, walked.Summe};
  if (walked.failure && IsLackOfMemory(walked.failure)) {
    // Memory that a thread could not get, beside the others, need not fail the run: the segment
    // is walked here instead, as it would be without threads.
    walked.Summe.reset();
    WalkHours(walk, Stretch(i), Summe);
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
