// SPDX-License-Identifier: MIT
// beam_interpolation.cpp - implements beam_interpolation.h: the interpolated
// factor. Built without contraction of a product and a sum into one fused
// operation (driver/CMakeLists.txt), so the binary64 steps round one by one
// on every processor.
#include "driver/beam_interpolation.h"

#include <cmath>
#include <limits>
#include <utility>

namespace beamcorr::driver {

double interpolatedValue(float x, float k0, float f0, float k1, float f1) {
  const double t = (double{x} - double{k0}) / (double{k1} - double{k0});
  return double{f0} + t * (double{f1} - double{f0});
}

float interpolatedFactor(float x, float k0, float f0, float k1, float f1) {
  const double f = interpolatedValue(x, k0, f0, k1, f1);
  if (std::fabs(f) < double{std::numeric_limits<float>::min()}) return std::signbit(f) ? -0.0f : 0.0f;
  return static_cast<float>(f);
}

namespace {

// Calls use(k) for each entry read without error, k = 0-based position in file order.
template <class Use>
void forEachReadEntry(const BeamTable& table, Use use) {
  std::size_t failed = 0;  // the next failed entry
  for (std::size_t k = 0; k < table.beamKey.size(); ++k) {
    if (failed < table.failedEntries.size() && static_cast<std::size_t>(table.failedEntries[failed]) == k + 1) {
      ++failed;
      continue;
    }
    use(k);
  }
}

}  // namespace

std::int64_t disorderedKeyLine(const BeamTable& table) {
  std::int64_t line = 0;
  bool first = true;
  float previous = 0.0f;
  forEachReadEntry(table, [&](std::size_t k) {
    const float key = table.beamKey[k];
    if (line == 0 && (key != key || (!first && !(key > previous)))) line = table.entryLine[k];
    previous = key;
    first = false;
  });
  return line;
}

InterpolatedFactors::UsedEntries InterpolatedFactors::usedEntries(BeamTable&& table) {
  UsedEntries used;
  forEachReadEntry(table, [&](std::size_t k) {
    used.keys.push_back(table.beamKey[k]);
    used.factors.push_back(table.beamFactor[k]);
    used.entries.push_back(static_cast<std::int32_t>(k + 1));
  });
  table = BeamTable();
  return used;
}

InterpolatedFactors::InterpolatedFactors(BeamTable&& table) : InterpolatedFactors(usedEntries(std::move(table))) {}

InterpolatedFactors::InterpolatedFactors(UsedEntries used)
    : keys_(std::move(used.keys)),
      factors_(std::move(used.factors)),
      entries_(std::move(used.entries)),
      index_(std::span<const float>(keys_)) {}

FactorChoice InterpolatedFactors::factorFor(float x) const {
  const std::int32_t above = index_.entryFor(x);  // 1-based among keys_, 0: none above x
  const std::size_t n = keys_.size();
  if (above == 0) {
    // x at or above the last key, or NaN: only the last key itself has a factor.
    if (n > 0 && x == keys_[n - 1]) return {entries_[n - 1], 0, factors_[n - 1]};
    return {};
  }
  const auto upper = static_cast<std::size_t>(above - 1);
  if (upper == 0) return {entries_[0], 0, factors_[0]};  // below the first key
  const std::size_t lower = upper - 1;
  if (x == keys_[lower]) return {entries_[lower], 0, factors_[lower]};
  return {entries_[lower], entries_[upper],
          interpolatedFactor(x, keys_[lower], factors_[lower], keys_[upper], factors_[upper])};
}

}  // namespace beamcorr::driver
