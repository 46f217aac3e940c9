// The lock around the HDF5 library's calls, which every thread reading HDF5 hours takes once an
// hour, for the hour's file's opening, checks and close.
#pragma once

#include <chrono>
#include <mutex>

namespace rwpm {

/// A mutex that a thread finding it taken waits for on its own processor, for up to `spin`,
/// before it sleeps: many threads take the library's lock in turn, and it is free about as often
/// as it is held, so a thread going to sleep at once would leave it idle while the next one
/// wakes (bench/notes-hdf5.md). Meets the standard library's Lockable.
class SpinThenSleepMutex {
 public:
  explicit SpinThenSleepMutex(std::chrono::microseconds spin) : spin_(spin) {}

  void lock();
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
  const std::chrono::microseconds spin_;
};

/// The one lock of the library: its state is the process's. The Debian build takes a lock of its
/// own around every call, the Windows one has none. Taken around each hour's calls, so that the
/// hours that threads read side by side only inflate side by side.
SpinThenSleepMutex& LibraryLock();

}  // namespace rwpm
