// SPDX-License-Identifier: MIT
// Reading one data line of ten values (three integers, seven reals) from the
// 512-character line buffer, and converting single reals. The target for the
// data line is under 300 ns. The bench counts heap allocations per read and
// reports the time per value (per_value) beside the time per read.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "textio/statements/free_format.h"

// The counting allocator pairs malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using beamcorr::textio::FreeItem;

// Time per value: `values` values are read in every iteration.
void reportPerValue(benchmark::State& state, int values) {
  state.counters["per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * values,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string lineBuffer(std::string_view text) {
  std::string line(512, ' ');
  line.replace(0, text.size(), text);
  return line;
}

void dataLine(benchmark::State& state, std::string_view text) {
  const std::string line = lineBuffer(text);
  std::array<std::int32_t, 3> indices{};
  std::array<float, 7> values{};
  const std::array items{FreeItem::integer(&indices[0]), FreeItem::integer(&indices[1]), FreeItem::integer(&indices[2]),
                         FreeItem::reals(values.data(), 7)};
  const std::size_t before = allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(beamcorr::textio::readFreeFromMemory(line, items, false, false));
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["allocations/read"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  reportPerValue(state, 10);
}

void BM_DataLineTypical(benchmark::State& state) {
  dataLine(state, "   1   -2    3    2.81   1234.56     17.3    0.1532   0.4581   12.0457  1.0000");
}
BENCHMARK(BM_DataLineTypical);

void BM_DataLineLongDigits(benchmark::State& state) {
  dataLine(state,
           "12 -34 56 1.23456789 -98765.4321 3.14159265358979 2.7182818e-5 6.02214076E23 1.6e-19 0.333333333333");
}
BENCHMARK(BM_DataLineLongDigits);

void BM_DataLineCommasAndRepeat(benchmark::State& state) { dataLine(state, "1,2,3,7*0.5"); }
BENCHMARK(BM_DataLineCommasAndRepeat);

void BM_SingleRealSubnormal(benchmark::State& state) {
  const std::string line = "1.40129846E-45";
  float v = 0;
  const std::array items{FreeItem::real(&v)};
  for (auto _ : state) benchmark::DoNotOptimize(beamcorr::textio::readFreeFromMemory(line, items, false, false));
  reportPerValue(state, 1);
}
BENCHMARK(BM_SingleRealSubnormal);

}  // namespace
