// SPDX-License-Identifier: MIT
// pattern_sweep.h - runs a check over a range of 32-bit patterns on every
// core, with progress and one summary line on standard error.
//
// The range is [BEAMCORR_SWEEP_FIRST, BEAMCORR_SWEEP_LAST] (decimal or
// 0x-hex, inclusive; by default all 2^32 patterns), cut into blocks of 2^20
// that the threads take in turn (BEAMCORR_SWEEP_THREADS threads, by default
// one per core). The check is called once per block with its first and last
// pattern and a Tally, where it counts the patterns it checked and notes what
// differs. About every ten seconds a progress line gives the range below
// which every pattern is done, the rate and the time left; the first
// mismatches are written as soon as they are found, with the time; the end
// is one line:
//   <name>: <patterns> patterns, <checks> checks, <mismatches> mismatches, <seconds> s
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pattern_sweep {

struct Mismatch {
  std::uint32_t bits;
  std::string what;  // the edit or the input
  std::string expected;
  std::string actual;
};

// What one thread found in one block.
struct Tally {
  std::uint64_t checked = 0;  // checks made (each pattern may have several, or none)
  std::uint64_t mismatches = 0;
  std::vector<Mismatch> first;  // at most kKept of them

  static constexpr std::size_t kKept = 20;
  void mismatch(std::uint32_t bits, std::string what, std::string expected, std::string actual) {
    ++mismatches;
    if (first.size() < kKept) first.push_back({bits, std::move(what), std::move(expected), std::move(actual)});
  }
};

struct Summary {
  std::uint64_t patterns = 0;
  std::uint64_t checked = 0;
  std::uint64_t mismatches = 0;
  double seconds = 0;
  std::vector<Mismatch> first;
};

inline std::uint64_t environmentNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

inline std::string describe(const Mismatch& m) {
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08x", m.bits);
  return std::string(bits) + " " + m.what + ": expected \"" + m.expected + "\", got \"" + m.actual + "\"";
}

template <typename Check>
Summary run(const char* name, Check check) {
  using Clock = std::chrono::steady_clock;
  const std::uint64_t first = std::min<std::uint64_t>(environmentNumber("BEAMCORR_SWEEP_FIRST", 0), 0xffffffffu);
  const std::uint64_t last =
      std::min<std::uint64_t>(environmentNumber("BEAMCORR_SWEEP_LAST", 0xffffffffu), 0xffffffffu);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const auto threads = static_cast<unsigned>(environmentNumber("BEAMCORR_SWEEP_THREADS", cores));
  Summary summary;
  if (first > last) return summary;

  constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;
  const std::uint64_t blocks = (last - first) / kBlock + 1;
  const std::uint64_t total = last - first + 1;
  std::vector<bool> finished(blocks, false);
  std::uint64_t prefix = 0;  // blocks 0 .. prefix - 1 are finished
  std::uint64_t done = 0;    // patterns in finished blocks
  std::atomic<std::uint64_t> next{0};
  std::mutex lock;
  const auto start = Clock::now();
  auto lastReport = start;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  std::fprintf(stderr, "%s: patterns 0x%08llx to 0x%08llx, %u threads\n", name, static_cast<unsigned long long>(first),
               static_cast<unsigned long long>(last), threads);
  auto work = [&] {
    for (std::uint64_t block; (block = next.fetch_add(1)) < blocks;) {
      const std::uint64_t from = first + block * kBlock;
      const std::uint64_t to = std::min(from + kBlock - 1, last);
      Tally tally;
      check(static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to), tally);
      std::lock_guard guard(lock);
      const double seconds = elapsed();
      for (const Mismatch& m : tally.first) {
        if (summary.first.size() >= Tally::kKept) break;
        summary.first.push_back(m);
        std::fprintf(stderr, "%s: mismatch at %.1f s: %s\n", name, seconds, describe(m).c_str());
      }
      summary.checked += tally.checked;
      summary.mismatches += tally.mismatches;
      done += to - from + 1;
      finished[block] = true;
      while (prefix < blocks && finished[prefix]) ++prefix;
      const auto now = Clock::now();
      if (now - lastReport >= std::chrono::seconds(10) && done < total) {
        lastReport = now;
        const double rate = static_cast<double>(done) / seconds;
        const std::uint64_t below = std::min(first + prefix * kBlock, last + 1);
        std::fprintf(stderr, "%s: 0x%08llx to 0x%08llx done, %.1f%%, %.2f M patterns/s, %.0f s left, %llu mismatches\n",
                     name, static_cast<unsigned long long>(first), static_cast<unsigned long long>(below - 1),
                     100.0 * static_cast<double>(done) / static_cast<double>(total), rate / 1e6,
                     static_cast<double>(total - done) / rate, static_cast<unsigned long long>(summary.mismatches));
      }
    }
  };
  std::vector<std::thread> others;
  for (unsigned i = 1; i < threads; ++i) others.emplace_back(work);
  work();
  for (std::thread& t : others) t.join();
  summary.patterns = total;
  summary.seconds = elapsed();
  std::fprintf(stderr, "%s: %llu patterns, %llu checks, %llu mismatches, %.0f s\n", name,
               static_cast<unsigned long long>(total), static_cast<unsigned long long>(summary.checked),
               static_cast<unsigned long long>(summary.mismatches), summary.seconds);
  return summary;
}

inline std::string describeFirst(const Summary& s) {
  std::string text;
  for (const Mismatch& m : s.first) text += describe(m) + "\n";
  return text;
}

}  // namespace pattern_sweep
