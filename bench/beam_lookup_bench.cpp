// SPDX-License-Identifier: MIT
// The beam look-up for one record: the running-maximum index against the
// plain scan in file order, on a rising table of realistic wavelengths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/beam_index.h"
#include "driver/beam_table.h"

namespace {

std::vector<float> risingKeys(std::size_t n) {
  std::vector<float> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = 0.45f + 1.65f * static_cast<float>(i) / static_cast<float>(n);
  return keys;
}

// The fixed seed gives the same 4096 keys on every run, and the range [0.4, 2.2) puts some keys
// below the first table key and some past the last.
std::vector<float> lookupKeys() {
  std::mt19937 random(7);
  std::vector<float> keys(4096);
  for (auto& key : keys) key = std::uniform_real_distribution<float>(0.4f, 2.2f)(random);
  return keys;
}

void BM_IndexLookup(benchmark::State& state) {
  const auto keys = risingKeys(static_cast<std::size_t>(state.range(0)));
  // The index is built before the timed loop, so only entryFor is measured.
  const beamcorr::driver::BeamIndex index(keys);
  const auto lookups = lookupKeys();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.entryFor(lookups[next]));
    next = (next + 1) % lookups.size();
  }
}
BENCHMARK(BM_IndexLookup)->Arg(1000)->Arg(100000);

void BM_PlainScan(benchmark::State& state) {
  const auto keys = risingKeys(static_cast<std::size_t>(state.range(0)));
  const auto lookups = lookupKeys();
  std::size_t next = 0;
  for (auto _ : state) {
    const float x = lookups[next];
    std::int32_t found = 0;
    // Same result as entryFor: the 1-based first key above x, or 0 when none is.
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (keys[k] > x) {
        found = static_cast<std::int32_t>(k) + 1;
        break;
      }
    benchmark::DoNotOptimize(found);
    next = (next + 1) % lookups.size();
  }
}
BENCHMARK(BM_PlainScan)->Arg(1000)->Arg(100000);

}  // namespace
