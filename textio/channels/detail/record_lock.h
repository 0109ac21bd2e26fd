// SPDX-License-Identifier: MIT
// record_lock.h - the lock that serialises the record layer's channel table.
//
// RecordLock is a timed lock (lock, try_lock, try_lock_for, unlock, usable
// with std::unique_lock and std::lock_guard) whose uncontended lock and
// unlock are one atomic operation each, with no call into the C library: the
// run takes and releases it once per record read or written. Its state is 0
// (free), 1 (held) or 2 (held, and a thread may be blocked in lock). lock
// blocks on the state word (a futex wait on Linux) and unlock wakes one
// blocked thread only when the state said one may wait. try_lock_for, used
// only by the close at the end of a run, tries again every millisecond until
// its time is up, without blocking the holder's unlock. Acquiring the lock
// is an acquire operation and releasing it a release, as for std::mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace beamcorr::textio {

class RecordLock {
 public:
  RecordLock() = default;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

  bool try_lock() {
    int expected = 0;
    return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void lock() {
    int seen = 0;
    if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    // Contended: mark the state as having a waiter, and sleep while it stays so.
    if (seen != 2) seen = state_.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
      state_.wait(2, std::memory_order_relaxed);
      seen = state_.exchange(2, std::memory_order_acquire);
    }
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

}  // namespace beamcorr::textio
