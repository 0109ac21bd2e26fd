// SPDX-License-Identifier: MIT
// channel_lock.h - the lock of the channel table.
//
// A mutex with the standard Lockable and TimedLockable members (lock,
// try_lock, try_lock_for, unlock), so that std::lock_guard and
// std::unique_lock take it. Taking and releasing a free lock is one atomic
// instruction each, with no library call: the run takes it twice for every
// record it reads and writes. A thread that finds it taken sleeps in the
// kernel (std::atomic wait, a futex on Linux) until the holder releases it;
// try_lock_for polls every millisecond up to its limit. Only the end of a
// run (closeAll, once) waits with a limit, so polling costs nothing that
// matters.
//
// The state is 0 (free), 1 (taken) or 2 (taken, and a thread may sleep on
// it); releasing from 2 wakes one sleeper.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace beamcorr::textio::detail {

class ChannelLock {
 public:
  bool try_lock() {
    int expected = 0;
    return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void lock() {
    if (try_lock()) return;
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
  }

  void unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
  }

  template <class Rep, class Period>
  bool try_lock_for(const std::chrono::duration<Rep, Period>& limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (try_lock()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

 private:
  std::atomic<int> state_{0};
};

}  // namespace beamcorr::textio::detail
