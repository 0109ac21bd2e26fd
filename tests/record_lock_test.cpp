// SPDX-License-Identifier: MIT
// The record layer's lock: mutual exclusion under contention (a lost wake-up
// would hang, a broken exchange would lose increments), and the timed try
// used by the close at the end of a run: it gives up while the holder keeps
// the lock, and gets it once the holder lets go in time.
#include "textio/channels/detail/record_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace beamcorr::textio {
namespace {

using namespace std::chrono_literals;

TEST(RecordLock, ExcludesUnderContention) {
  RecordLock lock;
  long counter = 0;  // guarded by the lock only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200000; ++i) {
        std::lock_guard guard(lock);
        ++counter;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 800000);
}

TEST(RecordLock, TimedTryWaitsForTheHolder) {
  RecordLock lock;
  std::atomic<bool> held{false};
  std::thread holder([&] {
    std::lock_guard guard(lock);
    held = true;
    std::this_thread::sleep_for(300ms);
  });
  while (!held) std::this_thread::yield();
  EXPECT_FALSE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock_for(20ms));
  EXPECT_TRUE(lock.try_lock_for(10s));  // the holder lets go after 300 ms
  lock.unlock();
  holder.join();
  std::unique_lock again(lock, std::defer_lock);
  EXPECT_TRUE(again.try_lock_for(1ms));
}

}  // namespace
}  // namespace beamcorr::textio
