// SPDX-License-Identifier: MIT
// The interpolated beam factor: the binary64 formula step by step (no fused
// multiply-add, no binary32 arithmetic), one rounding to binary32 with
// flush-to-zero, the keys themselves and the values outside them, and the
// order the keys must have.
#include "driver/beam_interpolation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using beamcorr::driver::BeamTable;
using beamcorr::driver::disorderedKeyLine;
using beamcorr::driver::FactorChoice;
using beamcorr::driver::interpolatedFactor;
using beamcorr::driver::InterpolatedFactors;
using beamcorr::driver::interpolatedValue;

constexpr float kMin = std::numeric_limits<float>::min();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Cases whose binary64 value differs by one unit in the last place from the
// fused f0 + t * (f1 - f0), and whose binary32 factor differs from the one
// binary32 arithmetic gives; the expected values come from exact rational
// arithmetic rounding each step.
TEST(InterpolatedFactor, Binary64StepsRoundedOnceToBinary32) {
  struct Case {
    float x, k0, f0, k1, f1;
    double value;
    float factor;
  };
  const Case cases[] = {
      {0x1.3a6fcap-1f, 0x1.164f16p-1f, 0x1.8a4f98p+0f, 0x1.3bc86ap-1f, 0x1.4bf6fp-2f, 0x1.78b302d34bc78p-2,
       0x1.78b302p-2f},
      {0x1.d75248p-1f, 0x1.bc2b76p-1f, 0x1.b16218p+0f, 0x1.f9ce0cp-1f, 0x1.09681cp-2f, 0x1.0fb294c854a3ep+0,
       0x1.0fb294p+0f},
      {0x1.8a3736p-1f, 0x1.3433b6p-1f, 0x1.dc70cp+0f, 0x1.8b0edcp-1f, 0x1.1fb622p-2f, 0x1.2f67784088c2cp-2,
       0x1.2f6778p-2f},
      // Exact: the shipped table's 0.5 of the way from (1, 2) to (2, 4), and a falling factor.
      {1.5f, 1.0f, 2.0f, 2.0f, 4.0f, 3.0, 3.0f},
      {1.25f, 1.0f, 4.0f, 2.0f, 2.0f, 3.5, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(interpolatedValue(c.x, c.k0, c.f0, c.k1, c.f1)),
              std::bit_cast<std::uint64_t>(c.value));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(interpolatedFactor(c.x, c.k0, c.f0, c.k1, c.f1)),
              std::bit_cast<std::uint32_t>(c.factor));
  }
}

// A factor below the smallest normal binary32 magnitude is a zero of its sign;
// the smallest normal itself stays.
TEST(InterpolatedFactor, TinyFactorsFlushToZero) {
  struct Case {
    float f0, f1, factor;  // at x = 1.5 between keys 1 and 2
  };
  const Case cases[] = {
      {kMin, 0.0f, 0.0f},          // kMin / 2
      {-kMin, 0.0f, -0.0f},        // -kMin / 2
      {kMin, kMin, kMin},          // exactly the smallest normal
      {2 * kMin, 0.0f, kMin},      // halfway down to it
      {1e-30f, -1e-30f, 0.0f},     // zero exactly
      {kMin, 3 * kMin, 2 * kMin},  // normal, from tiny operands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f0);
    const float factor = interpolatedFactor(1.5f, 1.0f, c.f0, 2.0f, c.f1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(factor), std::bit_cast<std::uint32_t>(c.factor));
  }
}

// A table of entries in file order; failed entries (1-based) are left out.
BeamTable table(std::vector<float> keys, std::vector<float> factors, std::vector<std::int32_t> failed = {}) {
  BeamTable t;
  t.beamCount = static_cast<std::int32_t>(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) t.entryLine.push_back(static_cast<std::int64_t>(10 * (k + 1)));
  t.beamKey = std::move(keys);
  t.beamFactor = std::move(factors);
  t.failedEntries = std::move(failed);
  return t;
}

// A key takes its own factor; outside the keys the step rule's answer stands
// (the first factor below them, none above them or for NaN); between two
// keys the factor is interpolated from that pair. Failed entries are skipped.
TEST(InterpolatedFactors, KeysOutsideAndBetween) {
  // Entry 2 failed: its key 1.5 would make the table fall.
  const InterpolatedFactors factors(table({1.0f, 1.5f, 2.0f, 4.0f}, {2.0f, 0.0f, 4.0f, 8.0f}, {2}));
  struct Case {
    float x;
    FactorChoice expected;
  };
  const Case cases[] = {
      {1.0f, {1, 0, 2.0f}},   {2.0f, {3, 0, 4.0f}}, {4.0f, {4, 0, 8.0f}}, {0.5f, {1, 0, 2.0f}},
      {-1e30f, {1, 0, 2.0f}}, {1.5f, {1, 3, 3.0f}}, {3.0f, {3, 4, 6.0f}}, {3.999999f, {3, 4, 7.999998f}},
      {4.000001f, {}},        {kNaN, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const FactorChoice got = factors.factorFor(c.x);
    EXPECT_EQ(got.entry, c.expected.entry);
    EXPECT_EQ(got.partner, c.expected.partner);
    EXPECT_FLOAT_EQ(got.factor, c.expected.factor);
  }
  EXPECT_EQ(InterpolatedFactors(table({}, {})).factorFor(1.0f).entry, 0);
}

// The line of the first key, among the entries read without error, that is
// not above the one before it.
TEST(InterpolatedFactors, KeysMustIncreaseStrictly) {
  struct Case {
    const char* what;
    std::vector<float> keys;
    std::vector<std::int32_t> failed;
    std::int64_t line;
  };
  const Case cases[] = {
      {"rising", {1.0f, 2.0f, 3.0f}, {}, 0},
      {"empty", {}, {}, 0},
      {"a tie", {1.0f, 2.0f, 2.0f, 1.0f}, {}, 30},
      {"a fall", {1.0f, 3.0f, 2.0f}, {}, 30},
      {"signed zeros tie", {-0.0f, 0.0f}, {}, 20},
      {"a NaN key", {kNaN, 1.0f}, {}, 10},
      {"a failed entry is left out", {1.0f, 0.0f, 2.0f}, {2}, 0},
      {"after a failed entry", {1.0f, 5.0f, 2.0f, 1.5f}, {2}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(disorderedKeyLine(table(c.keys, std::vector<float>(c.keys.size(), 1.0f), c.failed)), c.line);
  }
}

}  // namespace
