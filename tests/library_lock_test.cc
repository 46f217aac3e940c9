// The lock that threads reading HDF5 hours wait for, first on their processors, then asleep.
#include "hdf5/library_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace rwpm {
namespace {

using std::chrono::microseconds;

// Threads taking it side by side, whether they find it free, wait for it turning or go to sleep
// at once, hold it one at a time: none of their additions is lost.
TEST(SpinThenSleepMutex, HoldsThreadsOneAtATime) {
  for (const microseconds spin : {microseconds(0), microseconds(300), microseconds(100000)}) {
    SCOPED_TRACE(spin.count());
    SpinThenSleepMutex mutex(spin);
    long count = 0;
    constexpr int kThreads = 8, kTimes = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kTimes; ++i) {
          const std::lock_guard<SpinThenSleepMutex> lock(mutex);
          count = count + 1;
        }
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(count, long{kThreads} * kTimes);
  }
}

// A thread that has waited its turn out sleeps until the lock is let go, and takes it then.
TEST(SpinThenSleepMutex, WaitsBeyondItsTurnUntilLetGo) {
  SpinThenSleepMutex mutex(microseconds(100));
  mutex.lock();
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    const std::lock_guard<SpinThenSleepMutex> lock(mutex);
    taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(taken);
  EXPECT_FALSE(mutex.try_lock());
  mutex.unlock();
  waiter.join();
  EXPECT_TRUE(taken);
}

}  // namespace
}  // namespace rwpm
