// SPDX-License-Identifier: MIT
// The record layer's lock: mutual exclusion under contention (a broken
// exchange would lose increments), the wake-up of a thread known to sleep in
// lock when the holder lets go (a release that wakes no one fails within
// 2 s; both run in a child process, so a thread left asleep never hangs the
// suite), and the timed try used by the close at the end of a run: it gives
// up while the holder keeps the lock, and gets it once the holder lets go in
// time.
#include "textio/channels/detail/record_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace beamcorr::textio {
namespace {

using namespace std::chrono_literals;

// Outcomes of a scenario run in a child process, as its exit status.
enum Outcome { kDone = 0, kNeverAsleep = 2, kNotWoken = 3, kStalled = 4, kLostIncrement = 5 };

// Runs `scenario` in a child process and returns its outcome. A thread that
// is never woken then ends with the child instead of hanging the test
// program; the scenarios bound their own waits, and this bound only catches
// a child that misbehaves otherwise.
int inChild(int (*scenario)()) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) std::_Exit(scenario());
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Four threads take the lock in turn 200000 times each; the count they keep
// under it must be exact. A lost wake-up leaves threads asleep: when no
// thread has got further for 10 s, the scenario ends as stalled.
int contention() {
  RecordLock lock;
  long counter = 0;  // guarded by the lock only
  std::atomic<long> progress{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200000; ++i) {
        {
          std::lock_guard guard(lock);
          ++counter;
        }
        progress.fetch_add(1, std::memory_order_relaxed);
      }
      ++finished;
    });
  long seen = -1;
  auto lastChange = std::chrono::steady_clock::now();
  while (finished < 4) {
    std::this_thread::sleep_for(10ms);
    if (const long now = progress.load(std::memory_order_relaxed); now != seen) {
      seen = now;
      lastChange = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastChange > 10s) {
      std::_Exit(kStalled);
    }
  }
  for (std::thread& thread : threads) thread.join();
  return counter == 800000 ? kDone : kLostIncrement;
}

// Whether thread `tid` of this process sleeps in a futex wait: its state is
// S and the system call it stands in is futex.
bool asleepInFutex(pid_t tid) {
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  std::ifstream statFile(task + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');  // the command name may hold blanks
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
  std::ifstream syscallFile(task + "/syscall");
  long number = -1;
  return syscallFile >> number && number == SYS_futex;
}

// Twenty times: the holder keeps the lock until a second thread is seen
// asleep in lock, then lets go; the sleeper must get the lock within 2 s.
int wakeUp() {
  constexpr auto kLimit = 2s;
  RecordLock lock;
  for (int round = 0; round < 20; ++round) {
    lock.lock();
    std::atomic<pid_t> sleeper{0};
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
      sleeper = static_cast<pid_t>(::syscall(SYS_gettid));
      lock.lock();
      acquired = true;
      lock.unlock();
    });
    auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (sleeper == 0 || !asleepInFutex(sleeper)) {
      if (std::chrono::steady_clock::now() > deadline) std::_Exit(kNeverAsleep);
      std::this_thread::sleep_for(1ms);
    }
    lock.unlock();
    deadline = std::chrono::steady_clock::now() + kLimit;
    while (!acquired) {
      if (std::chrono::steady_clock::now() > deadline) std::_Exit(kNotWoken);
      std::this_thread::sleep_for(1ms);
    }
    waiter.join();
  }
  return kDone;
}

TEST(RecordLock, ExcludesUnderContention) {
  const int outcome = inChild(contention);
  EXPECT_NE(outcome, kStalled) << "threads stayed asleep in lock";
  EXPECT_NE(outcome, kLostIncrement) << "two threads held the lock at once";
  EXPECT_EQ(outcome, kDone);
}

TEST(RecordLock, ReleaseWakesASleepingWaiter) {
  const int outcome = inChild(wakeUp);
  EXPECT_NE(outcome, kNeverAsleep) << "the waiter was never seen asleep in lock";
  EXPECT_NE(outcome, kNotWoken) << "a waiter asleep in lock was not woken by the release";
  EXPECT_EQ(outcome, kDone);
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
