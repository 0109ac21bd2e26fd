// SPDX-License-Identifier: MIT
// Formatting cost of the fixed-field edits: one 108-column row (the target is
// under 400 ns per row, with no heap allocation), and the real edits alone;
// per_row and per_field give the time of one row and of one field.
// Allocations are counted by replacing the global operator new.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// These deletes pair with the malloc of the new above, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace beamcorr::textio;
using beamcorr::textio::detail::formatFixed;
using beamcorr::textio::detail::formatGeneral;
using beamcorr::textio::detail::formatRecord;

// Rows like those of a reflection list: small indices, intensities and their
// errors of a few digits, a scaled value and a wavelength, two small reals.
std::vector<std::array<OutputItem, 10>> sampleRows() {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> index(-40, 40);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<std::array<OutputItem, 10>> rows(256);
  for (auto& row : rows) {
    row = {OutputItem::of(std::int32_t{index(random)}), OutputItem::of(std::int32_t{index(random)}),
           OutputItem::of(std::int32_t{index(random)}), OutputItem::of(unit(random) * 100.0f),
           OutputItem::of(unit(random) * 5000.0f),      OutputItem::of(unit(random) * 50.0f - 25.0f),
           OutputItem::of(unit(random) * 20000.0f),     OutputItem::of(0.4f + unit(random) * 1.6f),
           OutputItem::of(unit(random) * 2.0f),         OutputItem::of(unit(random))};
  }
  // The rows of the worked example, and one with extreme values.
  rows[0] = {OutputItem::of(std::int32_t{10}), OutputItem::of(std::int32_t{20}),
             OutputItem::of(std::int32_t{30}), OutputItem::of(0.1234f),
             OutputItem::of(5.6789f),          OutputItem::of(-7.5f),
             OutputItem::of(12345678.0f),      OutputItem::of(0.75f),
             OutputItem::of(1234.56789f),      OutputItem::of(9.99999f)};
  rows[1] = {OutputItem::of(std::int32_t{-12345}),
             OutputItem::of(std::int32_t{0}),
             OutputItem::of(std::int32_t{1}),
             OutputItem::of(3.0e38f),
             OutputItem::of(-1.0e-30f),
             OutputItem::of(1.0e-40f),
             OutputItem::of(1.0e-40f),
             OutputItem::of(-3.0e38f),
             OutputItem::of(0.0f),
             OutputItem::of(-0.0f)};
  return rows;
}

void formatOneRow(benchmark::State& state) {
  const auto rows = sampleRows();
  char record[108];
  std::size_t next = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    formatRecord(formats::kRow, rows[next], record);
    benchmark::DoNotOptimize(record);
    next = (next + 1) % rows.size();
  }
  state.counters["allocations_per_row"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(formatOneRow);

void formatOneField(benchmark::State& state) {
  const auto rows = sampleRows();
  char field[16];
  std::size_t next = 0;
  const bool general = state.range(0) != 0;
  for (auto _ : state) {
    const float value = rows[next][4].real;
    if (general) formatGeneral(value, 14, 6, field);
    else formatFixed(value, 15, 4, field);
    benchmark::DoNotOptimize(field);
    next = (next + 1) % rows.size();
  }
  state.counters["per_field"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(formatOneField)->Arg(0)->Arg(1)->ArgName("general");

}  // namespace
