// SPDX-License-Identifier: MIT
// The real field edits, alone and in the row, against the plain exact reference of
// fixed_field_reference.h: a stride over all bit patterns plus the
// neighbourhoods where rounding and the G decade choice change, in CI. Every
// bit pattern is checked by the sweep of edit_sweep_test.cpp.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "fixed_field_reference.h"
#include "textio/statements/detail/decade_table.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/detail/real_layout.h"
#include "textio/statements/fixed_field.h"

namespace {

namespace ref = fixed_field_reference;
using beamcorr::textio::detail::formatFixed;
using beamcorr::textio::detail::formatGeneral;

struct Mismatch {
  std::uint32_t bits;
  std::string edit;
  std::string expected;
  std::string actual;
};

// The row with the value in each of its seven real fields; the row's edits
// are compiled with their widths folded in, so they are checked as well as
// the single edits.
std::string rowOf(float value) {
  using beamcorr::textio::OutputItem;
  const OutputItem items[] = {
      OutputItem::of(0),     OutputItem::of(0),     OutputItem::of(0),     OutputItem::of(value), OutputItem::of(value),
      OutputItem::of(value), OutputItem::of(value), OutputItem::of(value), OutputItem::of(value), OutputItem::of(value),
  };
  char row[108];
  beamcorr::textio::detail::formatRecord(beamcorr::textio::formats::kRow, items, row);
  return std::string(row, sizeof row);
}

// Compares the four real fields of the system for one bit pattern, alone and
// in the row; appends what differs.
void check(std::uint32_t bits, std::vector<Mismatch>& mismatches) {
  const float value = std::bit_cast<float>(bits);
  const ref::Exact exact = ref::exactValue(bits);
  char field[16];
  std::string expected[3];
  for (std::size_t i = 0; i < std::size(ref::kRowFixedEdits); ++i) {
    const ref::FixedEdit& e = ref::kRowFixedEdits[i];
    formatFixed(value, e.width, e.digits, field);
    const std::string actual(field, static_cast<std::size_t>(e.width));
    expected[i] = ref::fixed(bits, exact, e.width, e.digits);
    if (actual != expected[i]) mismatches.push_back({bits, e.name, expected[i], actual});
  }
  formatGeneral(value, 14, 6, field);
  const std::string actual(field, 14);
  const std::string general = ref::general14(bits, exact);
  if (actual != general) mismatches.push_back({bits, "G14.6", general, actual});
  const std::string row = rowOf(value);
  const std::string expectedRow =
      "    0    0    0" + expected[0] + expected[0] + expected[0] + general + general + expected[1] + expected[2];
  if (row != expectedRow) mismatches.push_back({bits, "row", expectedRow, row});
}

std::string describe(const std::vector<Mismatch>& mismatches) {
  std::string text;
  for (std::size_t i = 0; i < mismatches.size() && i < 20; ++i) {
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%08x", mismatches[i].bits);
    text += std::string(bits) + " " + mismatches[i].edit + ": expected \"" + mismatches[i].expected + "\", got \"" +
            mismatches[i].actual + "\"\n";
  }
  return text;
}

// Both signs of every pattern within `radius` units in the last place of a positive value.
void addNeighbourhood(std::vector<std::uint32_t>& patterns, float centre, int radius) {
  const auto c = static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(centre));
  for (std::int64_t b = c - radius; b <= c + radius; ++b) {
    if (b < 0 || b > 0x7f800000) continue;
    patterns.push_back(static_cast<std::uint32_t>(b));
    patterns.push_back(static_cast<std::uint32_t>(b) | 0x80000000u);
  }
}

// Values at which a rounding or a branch of the four fields changes, and both sides of them.
std::vector<std::uint32_t> boundaryPatterns() {
  std::vector<std::uint32_t> patterns;
  for (int p = -45; p <= 38; ++p) addNeighbourhood(patterns, std::pow(10.0f, static_cast<float>(p)), 64);
  for (int m = -1; m <= 6; ++m) {
    addNeighbourhood(patterns, static_cast<float>(9999995.0 * std::pow(10.0, m - 7)), 64);   // s = m + 1
    addNeighbourhood(patterns, static_cast<float>(10000005.0 * std::pow(10.0, m - 8)), 64);  // s = m - 1
  }
  for (double limit : {0.099999950, 0.1000000495, 999999.5, 0.00005, 999.99995, 9999999.99995, 999999.99995,
                       9999999999.99995, 999999999.99995, 1.17549435e-38}) {
    addNeighbourhood(patterns, static_cast<float>(limit), 256);
  }
  addNeighbourhood(patterns, 0.0f, 4096);                               // zero and the smallest subnormals
  addNeighbourhood(patterns, std::bit_cast<float>(0x007fffffu), 4096);  // the largest subnormals
  addNeighbourhood(patterns, std::bit_cast<float>(0x7f7fffffu), 4096);  // the largest finite values
  // Halfway cases: n/32 ties at four places (F), integers from 10^7 tie at seven digits (G).
  for (std::uint32_t n = 1; n < (1u << 24); n += 2 + (n > 200000 ? 994 : 0))
    patterns.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(n) / 32.0f));
  for (std::uint32_t n = 10000005; n < (1u << 24); n += 970)
    patterns.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(n)));
  return patterns;
}

TEST(RealEditExactness, MatchesReferenceOnBoundaries) {
  std::vector<Mismatch> mismatches;
  for (const std::uint32_t bits : boundaryPatterns()) check(bits, mismatches);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches\n" << describe(mismatches);
}

// Every 2039th pattern (about 2.1 million), the odd stride reaching every low-bit residue.
TEST(RealEditExactness, MatchesReferenceOnStrideOfAllPatterns) {
  std::vector<Mismatch> mismatches;
  for (std::uint64_t b = 0; b <= 0xffffffffu; b += 2039) check(static_cast<std::uint32_t>(b), mismatches);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches\n" << describe(mismatches);
}

#if defined(__SSE__)
// The run formats with flush-to-zero on; with denormals-are-zero as well, a
// subnormal item must still give its own digits.
TEST(RealEditExactness, SameDigitsUnderFlushToZeroAndDenormalsAreZero) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040);
  std::vector<Mismatch> mismatches;
  for (std::uint32_t b = 0; b < 0x00800000u; b += 997) {
    check(b, mismatches);
    check(b | 0x80000000u, mismatches);
  }
  for (std::uint64_t b = 0; b <= 0xffffffffu; b += 65537) check(static_cast<std::uint32_t>(b), mismatches);
  _mm_setcsr(saved);
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches\n" << describe(mismatches);
}
#endif

}  // namespace

namespace {

// The decade table of a known d gives the rule's answer: around every power
// of ten the rule's answers change near (300 patterns on each side), and on a
// stride over every positive finite pattern.
template <int Digits>
void expectTableAgreesWithRule() {
  using beamcorr::textio::detail::generalDecade;
  const auto& table = beamcorr::textio::detail::kDecadeTable<Digits>;
  std::vector<std::uint32_t> patterns;
  for (int k = -46; k <= 38; ++k) {
    const auto centre = std::bit_cast<std::uint32_t>(static_cast<float>(std::pow(10.0, k)));
    if (centre < 300) continue;
    for (std::uint32_t a = centre - 300; a <= centre + 300; ++a) patterns.push_back(a);
  }
  for (std::uint32_t a = 1; a < 0x7f800000u; a += 9973) patterns.push_back(a);
  for (const std::uint32_t a : patterns) {
    if (a == 0 || a >= 0x7f800000u) continue;
    ASSERT_EQ(table(a), generalDecade(a, Digits)) << std::hex << a << " d=" << Digits;
  }
}

TEST(GeneralDecade, TableAgreesWithTheRule) {
  expectTableAgreesWithRule<6>();
  expectTableAgreesWithRule<9>();
}

}  // namespace
