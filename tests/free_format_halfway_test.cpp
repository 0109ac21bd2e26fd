// SPDX-License-Identifier: MIT
// Reals whose nearest binary64 value is exactly a point halfway between two
// binary32 values, read as a data line and a beam line read them. The fast
// conversion forms the binary64 value first; where that value is such a
// point, only the decimal itself can say which way to round, so every value
// here must come out as the exact reference rounds it.
//
// For halfway points m over the whole range (subnormal neighbours, the
// binades around 1, the top of the range and random ones; both signs) the
// cases are m's own exact form where it has at most 19 significant digits
// (a tie, to even), and the decimals of 9 to 19 significant digits that lie
// just below or just above m, closer to it than half a binary64 unit:
//   - m cut to n digits, and that plus one unit in its last digit, for those
//     m whose expansion gives such a neighbour;
//   - short ones found directly: for n digits and a power of ten 10^q in the
//     fast conversion's reach (|q| <= 22), the significands D for which
//     D * 10^q / (binary32 half unit) lies within 2^-29 of an odd integer,
//     found by the least solution of a modular range condition.
// Each case is checked with exact arithmetic to lie strictly within half a
// binary64 unit of m, on the side it was made for; the expected result comes
// from binary32_reference.h and must agree with that side.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "binary32_reference.h"
#include "record_channel_fixture.h"
#include "textio/channels/record_channel.h"
#include "textio/statements/free_format.h"

namespace beamcorr::textio {
namespace {

using binary32_reference::Decimal;
using binary32_reference::Natural;
using u128 = unsigned __int128;

// Sign of digits * 10^exponent - mantissa * 2^exponent2.
int compareExact(const Decimal& d, std::uint64_t mantissa, std::int64_t exponent2) {
  Natural left = Natural::fromDigits(d.digits), right(mantissa);
  if (d.exponent >= 0) left.multiplyByPowerOf10(d.exponent);
  else right.multiplyByPowerOf10(-d.exponent);
  if (exponent2 >= 0) right.shiftLeft(exponent2);
  else left.shiftLeft(-exponent2);
  return compare(left, right);
}

int bitLength(std::uint64_t v) { return 64 - std::countl_zero(v); }

struct Case {
  Decimal value;      // positive
  std::uint32_t low;  // the halfway point lies between low and low + 1
  int side;           // -1 below the point, 0 on it, +1 above
};

// Adds d when it lies strictly within half a binary64 unit of the point
// halfway above the binary32 pattern `low`; returns whether it did.
bool addNear(std::uint32_t low, const Decimal& d, std::vector<Case>& cases) {
  const std::uint32_t field = low >> 23;
  const std::uint64_t c = (low & 0x7FFFFFu) | (field != 0 ? 0x800000u : 0u);
  const std::int64_t f = field != 0 ? std::int64_t{field} - 150 : -149;
  // The point is M * 2^E; on a scale of 2^U it is Ms, and its binary64
  // neighbours lie 4 units away (2 below a power of two).
  const std::uint64_t M = 2 * c + 1;
  const std::int64_t E = f - 1;
  const int b = bitLength(M);
  const std::uint64_t Ms = M << (55 - b);
  const std::int64_t U = E - (55 - b);
  const int side = compareExact(d, M, E);
  if (side < 0 && compareExact(d, Ms - (M == 1 ? 1 : 2), U) <= 0) return false;
  if (side > 0 && compareExact(d, Ms + 2, U) >= 0) return false;
  cases.push_back({d, low, side});
  return true;
}

Decimal withoutTrailingZeros(Decimal d) {
  while (d.digits.size() > 1 && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  return d;
}

// The point's exact form if short, and its cut to n digits and the next
// n-digit decimal up, where they lie close enough.
void addFromExpansion(std::uint32_t low, std::vector<Case>& cases) {
  const Decimal m = withoutTrailingZeros(binary32_reference::halfwayAbove(low));
  const std::int64_t length = static_cast<std::int64_t>(m.digits.size());
  if (length <= 19) addNear(low, m, cases);
  // Half a binary64 unit is less than 10^-15 of m: a cut to n digits lies
  // that close only if m's digits n+1 to 15 are all 0 (all 9 for the next
  // decimal up).
  auto only = [&](char digit, std::int64_t n) {
    return m.digits.find_first_not_of(digit, static_cast<std::size_t>(n)) >= 15;
  };
  for (std::int64_t n = 9; n <= 19 && n < length; ++n) {
    const Decimal cut{m.digits.substr(0, static_cast<std::size_t>(n)), m.exponent + length - n};
    if (only('0', n)) addNear(low, cut, cases);
    if (!only('9', n)) continue;
    Decimal up = cut;
    std::size_t i = up.digits.size();
    while (i-- > 0 && up.digits[i] == '9') up.digits[i] = '0';
    if (i == std::string::npos) up.digits.insert(0, 1, '1');
    else ++up.digits[i];
    addNear(low, withoutTrailingZeros(up), cases);
  }
}

constexpr u128 kNone = ~u128{0};

// The least x >= 0 with l <= (a * x) mod m <= r, for a < m and l <= r < m,
// or kNone. If [l, r] holds no multiple of a, a solution x with quotient y
// (a x = m y + residue) exists for the least y with (m y) mod a in
// [-r mod a, -l mod a], the same problem for a smaller modulus.
u128 leastInRange(u128 a, u128 m, u128 l, u128 r) {
  if (l == 0) return 0;
  if (a == 0) return kNone;
  const u128 k = (l + a - 1) / a;
  if (a * k <= r) return k;
  const u128 y = leastInRange(m % a, a, (a - r % a) % a, (a - l % a) % a);
  if (y == kNone) return kNone;
  return (l + m * y + a - 1) / a;
}

u128 power(u128 base, int n) {
  u128 p = 1;
  for (int i = 0; i < n; ++i) p *= base;
  return p;
}

// Up to `perSide` n-digit significands D below and above halfway points, for
// the values D * 10^q in the binade [2^p, 2^(p+1)). With the half unit
// h = 2^(p-24), D * 10^q / h = D * A / B; D lies within 2^-29 h of an odd
// multiple of h when (A D) mod 2B lies within t = (B-1) / 2^29 of B.
void addFound(int n, int q, int p, int perSide, std::vector<Case>& cases) {
  const int twos = q + 24 - p;
  const u128 A = power(5, std::max(q, 0)) << std::max(twos, 0);
  const u128 B = power(5, std::max(-q, 0)) << std::max(-twos, 0);
  if (B >> 62 != 0 || A >> 62 != 0) return;  // beyond the 128-bit arithmetic
  const u128 t = (B - 1) >> 29;
  if (t == 0) return;  // no decimal of this kind lies that close without being the point
  const u128 N = 2 * B, a = A % N;

  // D * 10^q in [2^p, 2^(p+1)), and n digits.
  const u128 num = u128{1} << std::max(p, 0), den = u128{1} << std::max(-p, 0);
  const u128 ten = power(10, std::abs(q));
  const u128 scaledNum = q < 0 ? num * ten : num, scaledDen = q < 0 ? den : den * ten;
  u128 first = (scaledNum + scaledDen - 1) / scaledDen;
  u128 last = (2 * scaledNum + scaledDen - 1) / scaledDen - 1;
  first = std::max(first, power(10, n - 1));
  last = std::min(last, power(10, n) - 1);

  for (const int side : {-1, 1}) {
    const u128 l = side < 0 ? B - t : B + 1, r = side < 0 ? B - 1 : B + t;
    for (u128 from = first, found = 0; from <= last && found < static_cast<u128>(perSide); ++found) {
      const u128 c = a * from % N;
      const u128 shiftedL = (l + N - c) % N, shiftedR = (r + N - c) % N;
      const u128 x = shiftedL > shiftedR ? 0 : leastInRange(a, N, shiftedL, shiftedR);
      if (x == kNone || from + x > last) break;
      const u128 D = from + x;
      from = D + 1;
      const u128 odd = D * A / (2 * B) * 2 + 1;
      const auto low = static_cast<std::uint32_t>(((static_cast<std::uint32_t>(p + 127)) << 23) |
                                                  (static_cast<std::uint32_t>((odd - 1) / 2) & 0x7FFFFFu));
      const auto digits = std::to_string(static_cast<std::uint64_t>(D));
      ASSERT_TRUE(addNear(low, {digits, q}, cases))
          << digits << "e" << q << " is not near the point above " << std::hex << low;
      ASSERT_EQ(cases.back().side, side) << digits << "e" << q;
    }
  }
}

std::vector<Case> makeCases() {
  std::vector<Case> cases;
  std::vector<std::uint32_t> lows;
  for (std::uint32_t b = 0; b < 200; ++b) lows.push_back(b);                  // smallest subnormals
  for (std::uint32_t b = 0x007FFF80; b < 0x00800080; ++b) lows.push_back(b);  // subnormal to normal
  for (std::uint32_t b = 0x3F7FFF80; b < 0x3F800080; ++b) lows.push_back(b);  // around 1
  for (std::uint32_t b = 0x7F7FFF80; b < 0x7F7FFFFF; ++b) lows.push_back(b);  // top of the range
  std::mt19937_64 random(21);
  for (int i = 0; i < 6000; ++i) lows.push_back(static_cast<std::uint32_t>(random() % 0x7F7FFFFFu));
  for (std::uint32_t low : lows) addFromExpansion(low, cases);

  const double log2of10 = std::log2(10.0);
  for (int n = 9; n <= 19; ++n)
    for (int q = -22; q <= 22; ++q) {
      const int pFirst = static_cast<int>(std::floor((n - 1 + q) * log2of10)) - 1;
      const int pLast = static_cast<int>(std::ceil((n + q) * log2of10)) + 1;
      for (int p = std::max(pFirst, -126); p <= std::min(pLast, 126); ++p) addFound(n, q, p, 3, cases);
    }
  return cases;
}

std::string text(const Decimal& d, bool negative, std::mt19937_64& random) {
  const std::size_t point = random() % (d.digits.size() + 1);
  const std::int64_t exponent = d.exponent + static_cast<std::int64_t>(d.digits.size() - point);
  std::string t = negative ? "-" : "";
  t.append(d.digits, 0, point).append(1, '.').append(d.digits, point);
  if (exponent == 0 && random() % 2 == 0) return t;
  static const char* const kLetters[] = {"E", "e", "D", "q"};
  return t + kLetters[random() % 4] + std::to_string(exponent);
}

// Computes in the harshest floating-point mode (flush-to-zero and
// denormals-are-zero, as in run_mode_fixture.h), in a scratch folder.
class HalfwayThroughBinary64 : public beamcorr::testing::ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
#if defined(__SSE2__)
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040);
#endif
  }
  void TearDown() override {
#if defined(__SSE2__)
    _mm_setcsr(saved_);
#endif
    ScratchTest::TearDown();
  }
  unsigned saved_ = 0;
};

TEST_F(HalfwayThroughBinary64, DataAndBeamLinesRoundByTheDecimal) {
  const std::vector<Case> cases = makeCases();

  // Coverage: each digit count has cases on both sides of a point, within
  // the fast conversion's reach (at most 2^53 and |q| <= 22), and some
  // points are read in their own exact form.
  int below[20] = {}, above[20] = {}, ties = 0;
  for (const Case& c : cases) {
    ties += c.side == 0 ? 1 : 0;
    const bool fast = c.value.digits.size() <= 16 && std::stoull(c.value.digits) <= (1ull << 53) &&
                      c.value.exponent >= -22 && c.value.exponent <= 22;
    if (c.side != 0 && (fast || c.value.digits.size() > 16)) (c.side < 0 ? below : above)[c.value.digits.size()]++;
  }
  for (int n = 9; n <= 19; ++n) {
    EXPECT_GT(below[n], 0) << n << " digits";
    EXPECT_GT(above[n], 0) << n << " digits";
  }
  EXPECT_GT(ties, 0);

  // The expected patterns, both signs; the reference must agree with the side.
  std::mt19937_64 random(2121);
  std::vector<std::string> texts;
  std::vector<std::uint32_t> expected;
  for (const Case& c : cases) {
    const auto reference = binary32_reference::nearestBinary32(c.value.digits, c.value.exponent, false);
    const std::uint32_t even = (c.low & 1) == 0 ? c.low : c.low + 1;
    const std::uint32_t bySide = c.side < 0 ? c.low : c.side > 0 ? c.low + 1 : even;
    ASSERT_EQ(reference.bits, bySide) << c.value.digits << "e" << c.value.exponent;
    for (const bool negative : {false, true}) {
      texts.push_back(text(c.value, negative, random));
      expected.push_back(bySide | (negative ? 0x80000000u : 0u));
    }
  }

  int wrong = 0;
  auto check = [&](std::size_t i, float got, const char* path) {
    if (std::bit_cast<std::uint32_t>(got) == expected[i]) return;
    if (++wrong <= 10)
      ADD_FAILURE() << path << " read " << texts[i] << " as " << std::hex << std::bit_cast<std::uint32_t>(got)
                    << ", exactly rounded " << expected[i];
  };

  // Data lines: three integers and seven reals in a 512-character line.
  for (std::size_t i = 0; i < texts.size(); i += 7) {
    std::string line = "     1    -2     3";
    const std::size_t count = std::min<std::size_t>(7, texts.size() - i);
    for (std::size_t k = 0; k < count; ++k) line += " " + texts[i + k];
    for (std::size_t k = count; k < 7; ++k) line += " 0";
    line.resize(512, ' ');
    std::int32_t indices[3];
    float values[7];
    const FreeItem items[] = {FreeItem::integer(&indices[0]), FreeItem::integer(&indices[1]),
                              FreeItem::integer(&indices[2]), FreeItem::reals(values, 7)};
    ASSERT_EQ(readFreeFromMemory(line, items, true, true), 0) << line;
    for (std::size_t k = 0; k < count; ++k) check(i + k, values[k], "data line");
  }

  // Beam lines: key and factor per line, read to the end of the file.
  std::string file;
  for (std::size_t i = 0; i < texts.size(); i += 2)
    file += texts[i] + " " + (i + 1 < texts.size() ? texts[i + 1] : "0") + "\n";
  beamcorr::testing::writeFile(path("beam.dat"), file);
  ASSERT_EQ(connect(kBeamChannel, beamcorr::testing::nameField(path("beam.dat"))), 0);
  std::size_t i = 0;
  for (float entry[2]; i < texts.size(); i += 2) {
    const FreeItem items[] = {FreeItem::reals(entry, 2)};
    ASSERT_EQ(readFree(kBeamChannel, items, true, true), 0) << texts[i];
    check(i, entry[0], "beam line");
    if (i + 1 < texts.size()) check(i + 1, entry[1], "beam line");
  }
  float entry[2];
  const FreeItem items[] = {FreeItem::reals(entry, 2)};
  EXPECT_EQ(readFree(kBeamChannel, items, true, true), -1);

  EXPECT_EQ(wrong, 0) << "of " << texts.size() << " values on each path";
}

}  // namespace
}  // namespace beamcorr::textio
