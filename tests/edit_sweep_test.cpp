// SPDX-License-Identifier: MIT
// The sweep of the number edits over every 32-bit pattern, against the fast
// exact reference of sweep_reference.h, and that reference's own checks.
//
// The sweep (EditSweep.DISABLED_AllBitPatterns, label exhaustive when the
// build has BEAMCORR_EXHAUSTIVE=ON) takes each pattern as a binary32 value
// and as a 32-bit integer and checks:
//   - the row, built as writeReflectionRow builds it (formatReflectionRow
//     shares that path), with the integer in its three I5 fields and the value
//     in its seven real fields;
//   - the single edits F15.4, F12.4, F8.4, G14.6 under 1P, I5 and I10, and
//     the count line (the I10 list).
// A range alone: BEAMCORR_SWEEP_FIRST and BEAMCORR_SWEEP_LAST (see
// pattern_sweep.h), e.g. one binade of positive values:
//   BEAMCORR_SWEEP_FIRST=0x3f800000 BEAMCORR_SWEEP_LAST=0x3fffffff
//   edit_sweep_test --gtest_also_run_disabled_tests --gtest_filter='*AllBitPatterns'
//
// The reference is shown right by the other tests here, which run in CI: it
// agrees with the plain string reference of fixed_field_reference.h and
// binary32_reference.h on a stride of all patterns and on every boundary
// segment (halfway points of each field's rounding, G decade edges, width
// limits, powers of ten, subnormals, zeros, specials, largest values).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "binary32_reference.h"
#include "fixed_field_reference.h"
#include "pattern_sweep.h"
#include "sweep_reference.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"

namespace {

namespace fast = sweep_reference;
namespace plain = fixed_field_reference;
using pattern_sweep::Tally;

// The reference texts of one pattern.
struct Expected {
  char f15[15], f12[12], f8[8], g14[14];
  char i5[5], i10[10];
  char row[108];
};

void expect(std::uint32_t bits, Expected& e) {
  const fast::Binary32 x = fast::decode(bits);
  if (fast::special(x, 15, e.f15)) {
    fast::special(x, 12, e.f12);
    fast::special(x, 8, e.f8);
  } else {  // one text in three fields
    const fast::Text f4 = fast::fixedFigure(x, 4);
    f4.field(15, e.f15);
    f4.field(12, e.f12);
    f4.field(8, e.f8);
  }
  fast::general14(x, e.g14);
  const auto n = static_cast<std::int32_t>(bits);
  fast::integer(n, 5, e.i5);
  fast::integer(n, 10, e.i10);
  char* p = e.row;
  for (int i = 0; i < 3; ++i, p += 5) std::memcpy(p, e.i5, 5);
  for (int i = 0; i < 3; ++i, p += 15) std::memcpy(p, e.f15, 15);
  for (int i = 0; i < 2; ++i, p += 14) std::memcpy(p, e.g14, 14);
  std::memcpy(p, e.f12, 12);
  std::memcpy(p + 12, e.f8, 8);
}

template <std::size_t width>
void compare(std::uint32_t bits, const char* what, const char* expected, const char* actual, Tally& tally) {
  if (std::memcmp(expected, actual, width) != 0) [[unlikely]]
    tally.mismatch(bits, what, std::string(expected, width), std::string(actual, width));
}

// Every check of the sweep for one pattern.
void checkProgram(std::uint32_t bits, Tally& tally) {
  namespace textio = beamcorr::textio;
  using textio::OutputItem;
  Expected e;
  expect(bits, e);
  const float value = std::bit_cast<float>(bits);
  const auto n = static_cast<std::int32_t>(bits);

  const std::int32_t indices[] = {n, n, n};
  const float values[] = {value, value, value, value, value, value, value};
  char row[108];
  textio::detail::formatReflectionRow(indices, values, row);
  compare<108>(bits, "row", e.row, row, tally);

  char field[16];
  textio::detail::formatFixed(value, 15, 4, field);
  compare<15>(bits, "F15.4", e.f15, field, tally);
  textio::detail::formatFixed(value, 12, 4, field);
  compare<12>(bits, "F12.4", e.f12, field, tally);
  textio::detail::formatFixed(value, 8, 4, field);
  compare<8>(bits, "F8.4", e.f8, field, tally);
  textio::detail::formatGeneral(value, 14, 6, field);
  compare<14>(bits, "G14.6", e.g14, field, tally);
  textio::detail::formatInteger(n, 5, field);
  compare<5>(bits, "I5", e.i5, field, tally);
  textio::detail::formatInteger(n, 10, field);
  compare<10>(bits, "I10", e.i10, field, tally);
  const OutputItem count = OutputItem::of(n);
  textio::detail::formatRecord(textio::formats::kI10, std::span(&count, 1), field);
  compare<10>(bits, "(I10)", e.i10, field, tally);
  ++tally.checked;
}

TEST(EditSweep, DISABLED_AllBitPatterns) {
  const pattern_sweep::Summary s = pattern_sweep::run("edit sweep", [](std::uint32_t from, std::uint32_t to, Tally& t) {
    for (std::uint64_t b = from; b <= to; ++b) checkProgram(static_cast<std::uint32_t>(b), t);
  });
  ASSERT_GT(s.patterns, 0u) << "empty range";
  EXPECT_EQ(s.checked, s.patterns);
  EXPECT_EQ(s.mismatches, 0u) << pattern_sweep::describeFirst(s);
}

// ---------------------------------------------------------------- the reference's own checks

// The fast reference against the plain one for one pattern: the four real
// fields, and the nine-digit form of a nonzero finite value.
void checkReference(std::uint32_t bits, Tally& tally) {
  Expected e;
  expect(bits, e);
  const plain::Exact x = plain::exactValue(bits);
  compare<15>(bits, "F15.4", plain::fixed(bits, x, 15, 4).c_str(), e.f15, tally);
  compare<12>(bits, "F12.4", plain::fixed(bits, x, 12, 4).c_str(), e.f12, tally);
  compare<8>(bits, "F8.4", plain::fixed(bits, x, 8, 4).c_str(), e.f8, tally);
  compare<14>(bits, "G14.6", plain::general14(bits, x).c_str(), e.g14, tally);
  if ((bits & 0x7f800000u) != 0x7f800000u && (bits & 0x7fffffffu) != 0) {
    const std::string nine = fast::significantForm(bits, 9);
    std::string expected = plain::exponentForm(x, 9, 16);
    expected.erase(0, expected.find_first_not_of(' '));
    if (nine != expected) tally.mismatch(bits, "9 digits", expected, nine);
  }
  ++tally.checked;
}

// Both signs of every pattern within `radius` of the positive value nearest to centre.
void addAround(std::vector<std::uint32_t>& out, double centre, int radius) {
  const auto c = static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(static_cast<float>(centre)));
  for (std::int64_t b = c - radius; b <= c + radius; ++b) {
    if (b < 0 || b > 0x7fffffff) continue;
    out.push_back(static_cast<std::uint32_t>(b));
    out.push_back(static_cast<std::uint32_t>(b) | 0x80000000u);
  }
}

// The values in [low, high) exactly halfway between two multiples of 10^p,
// and the patterns on either side of each, both signs; at most about
// `limit` of them, evenly spread. Such a value is J * 2^(p-1) with J odd and
// a multiple of 5^p (p > 0), J below 2^24.
void addTies(std::vector<std::uint32_t>& out, int p, double low, double high, std::uint64_t limit) {
  if (p > 10) return;  // 5^p * 2e6 exceeds 2^24: binary32 has no such ties
  const double unit = std::ldexp(1.0, p - 1);
  if (low / unit >= 16777216.0) return;
  const std::uint64_t step = 2 * static_cast<std::uint64_t>(std::pow(5.0, std::max(p, 0)));
  const std::uint64_t odd = step / 2;  // the smallest odd multiple of 5^p
  const auto from = static_cast<std::uint64_t>(std::max(std::ceil(low / unit), 1.0));
  const double to = std::min(high / unit, 16777216.0);
  std::uint64_t first = from <= odd ? odd : odd + (from - odd + step - 1) / step * step;
  if (static_cast<double>(first) >= to) return;
  const auto count = static_cast<std::uint64_t>((to - static_cast<double>(first)) / static_cast<double>(step)) + 1;
  const std::uint64_t stride = std::max<std::uint64_t>(1, count / limit);
  for (std::uint64_t i = 0; i < count; i += stride) {
    const std::uint64_t j = first + i * step;
    if (static_cast<double>(j) >= to) break;
    const auto b = std::bit_cast<std::uint32_t>(std::ldexp(static_cast<float>(j), p - 1));
    for (std::uint32_t n : {b - 1, b, b + 1}) {
      out.push_back(n);
      out.push_back(n | 0x80000000u);
    }
  }
}

// Every pattern in [first, last], both signs.
void addRange(std::vector<std::uint32_t>& out, std::uint32_t first, std::uint32_t last) {
  for (std::uint64_t b = first; b <= last; ++b) {
    out.push_back(static_cast<std::uint32_t>(b));
    out.push_back(static_cast<std::uint32_t>(b) | 0x80000000u);
  }
}

std::vector<std::uint32_t> boundarySegments() {
  std::vector<std::uint32_t> out;
  addRange(out, 0, 0x2000);                 // zeros, the smallest subnormals
  addRange(out, 0x007fe000u, 0x00802000u);  // the largest subnormals, the smallest normals
  addRange(out, 0x7f7fe000u, 0x7f800800u);  // the largest finite values, infinity, NaNs
  addRange(out, 0x7fbff800u, 0x7fc00800u);  // quiet and signalling NaNs
  addRange(out, 0x7ffff000u, 0x7fffffffu);
  for (int p = -45; p <= 38; ++p) addAround(out, std::pow(10.0, p), 128);  // decades, carries of 7 digits
  for (int m = -1; m <= 6; ++m) {                                          // the G decade edges
    addAround(out, (std::pow(10.0, m + 8) + 5 * std::pow(10.0, m + 1)) * 1e-9, 128);
    addAround(out, (std::pow(10.0, m + 9) - 5 * std::pow(10.0, m + 2)) * 1e-9, 128);
  }
  // The largest values each field holds, both signs, and the smallest nonzero F.4 digit.
  for (double limit : {9999999999.99995, 999999999.99995, 9999999.99995, 999999.99995, 99999.99995, 999.99995, 99.99995,
                       0.00005, 17179869184.0})
    addAround(out, limit, 256);
  // Halfway points: four places (F); 6 - s places in decade s (G fixed
  // branch); nine places (the G decade choice); seven significant digits
  // (G exponent form) where binary32 has such ties.
  addTies(out, -4, 0, 1e10, 40000);
  for (int s = 0; s <= 6; ++s) addTies(out, s - 6, 0.09 * std::pow(10.0, s), 1.01 * std::pow(10.0, s), 8000);
  addTies(out, -9, 0.01, 1e6, 8000);
  for (int e = -45; e <= 38; ++e) addTies(out, e - 6, std::pow(10.0, e), std::pow(10.0, e + 1), 4000);
  return out;
}

TEST(SweepReference, AgreesWithPlainReferenceOnBoundarySegments) {
  Tally tally;
  const std::vector<std::uint32_t> patterns = boundarySegments();
  for (std::uint32_t b : patterns) checkReference(b, tally);
  RecordProperty("patterns", static_cast<int>(patterns.size()));
  EXPECT_GT(patterns.size(), 200000u);
  EXPECT_EQ(tally.mismatches, 0u) << pattern_sweep::describeFirst({0, 0, 0, 0, tally.first});
}

// Every 1021st pattern (about 4.2 million), an odd stride reaching every low-bit residue.
TEST(SweepReference, AgreesWithPlainReferenceOnStrideOfAllPatterns) {
  Tally tally;
  for (std::uint64_t b = 7; b <= 0xffffffffu; b += 1021) checkReference(static_cast<std::uint32_t>(b), tally);
  EXPECT_EQ(tally.mismatches, 0u) << pattern_sweep::describeFirst({0, 0, 0, 0, tally.first});
}

// The exact halfway points that the input sweep reads.
TEST(SweepReference, HalfwayPointsAgreeWithPlainReference) {
  std::uint64_t differences = 0;
  for (std::uint64_t b = 0; b < 0x7f800000u; b += 65521) {
    const auto bits = static_cast<std::uint32_t>(b);
    const fast::Decimal mine = fast::halfwayAbove(bits);
    const binary32_reference::Decimal theirs = binary32_reference::halfwayAbove(bits);
    if (mine.digits != theirs.digits || mine.exponent != theirs.exponent) {
      ADD_FAILURE() << std::hex << bits << ": " << mine.digits << "e" << mine.exponent << " against " << theirs.digits
                    << "e" << theirs.exponent;
      if (++differences == 10) break;
    }
  }
}

TEST(SweepReference, IntegerFields) {
  struct Case {
    std::int32_t value;
    const char* i5;
    const char* i10;
  };
  const Case cases[] = {
      {0, "    0", "         0"},
      {1, "    1", "         1"},
      {-1, "   -1", "        -1"},
      {99999, "99999", "     99999"},
      {-9999, "-9999", "     -9999"},
      {100000, "*****", "    100000"},
      {-10000, "*****", "    -10000"},
      {2147483647, "*****", "2147483647"},
      {-2147483647 - 1, "*****", "**********"},
      {-999999999, "*****", "-999999999"},
  };
  for (const Case& c : cases) {
    char field[10];
    fast::integer(c.value, 5, field);
    EXPECT_EQ(std::string(field, 5), c.i5) << c.value;
    fast::integer(c.value, 10, field);
    EXPECT_EQ(std::string(field, 10), c.i10) << c.value;
  }
}

}  // namespace
