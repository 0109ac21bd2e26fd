// SPDX-License-Identifier: MIT
// Exact rounding of decimal values to binary32 (and binary64), checked
// against an independent big-integer oracle with flush-to-zero and
// denormals-are-zero switched on, as during a run. The oracle compares the
// decimal value with the points halfway between the result and its
// neighbours. The inputs are the hard ones: exact halfway points and values
// just beside them (short and with hundreds of digits), subnormals and the
// overflow limit, exact binary values, and random digit strings.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "run_mode_fixture.h"
#include "textio/numbers/decimal_to_binary32.h"
#include "textio/statements/detail/free_format_number.h"

namespace beamcorr::textio {
namespace {

// Unsigned big integer, 32-bit limbs, least significant first.
class Big {
 public:
  explicit Big(std::uint64_t v = 0) {
    while (v) {
      limbs_.push_back(static_cast<std::uint32_t>(v));
      v >>= 32;
    }
  }
  static Big fromDecimal(std::string_view digits) {
    Big b;
    for (char d : digits) {
      b.mulSmall(10);
      b.addSmall(static_cast<std::uint32_t>(d - '0'));
    }
    return b;
  }
  void mulSmall(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (auto& l : limbs_) {
      const std::uint64_t t = std::uint64_t{l} * m + carry;
      l = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
    trim();
  }
  void addSmall(std::uint32_t a) {
    std::uint64_t carry = a;
    for (std::size_t i = 0; carry && i < limbs_.size(); ++i) {
      const std::uint64_t t = std::uint64_t{limbs_[i]} + carry;
      limbs_[i] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void mulPow5(int n) {
    for (; n >= 13; n -= 13) mulSmall(1220703125u);  // 5^13
    for (; n > 0; --n) mulSmall(5);
  }
  void shiftLeft(int n) {
    if (limbs_.empty()) return;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(n / 32), 0u);
    const int bitsShift = n % 32;
    if (bitsShift) {
      std::uint32_t carry = 0;
      for (auto& l : limbs_) {
        const std::uint32_t next = l >> (32 - bitsShift);
        l = (l << bitsShift) | carry;
        carry = next;
      }
      if (carry) limbs_.push_back(carry);
    }
  }
  // Remainder after dividing by a small number; the quotient stays.
  std::uint32_t divSmall(std::uint32_t d) {
    std::uint64_t rem = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      const std::uint64_t cur = (rem << 32) | limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(cur / d);
      rem = cur % d;
    }
    trim();
    return static_cast<std::uint32_t>(rem);
  }
  std::string toDecimal() const {
    if (limbs_.empty()) return std::string(1, '0');
    Big b = *this;
    std::string s;
    while (!b.limbs_.empty()) {
      std::uint32_t chunk = b.divSmall(1000000000u);
      for (int i = 0; i < 9; ++i, chunk /= 10) s.push_back(static_cast<char>('0' + chunk % 10));
    }
    while (s.back() == '0') s.pop_back();
    return {s.rbegin(), s.rend()};
  }
  friend int compare(const Big& a, const Big& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }

 private:
  void trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// A positive decimal value digits * 10^exponent.
struct Decimal {
  std::string digits;
  int exponent;
};

// Exact value mantissa * 2^exponent.
struct Dyadic {
  std::uint64_t mantissa;
  int exponent;
};

// Sign of (decimal - dyadic).
int compare(const Decimal& x, const Dyadic& y) {
  Big a = Big::fromDecimal(x.digits), b(y.mantissa);
  if (x.exponent >= 0) {
    a.mulPow5(x.exponent);
    a.shiftLeft(x.exponent);
  } else {
    b.mulPow5(-x.exponent);
    b.shiftLeft(-x.exponent);
  }
  if (y.exponent >= 0) b.shiftLeft(y.exponent);
  else a.shiftLeft(-y.exponent);
  return compare(a, b);
}

template <typename Float>
struct Traits;
template <>
struct Traits<float> {
  using Bits = std::uint32_t;
  static constexpr int kFraction = 23, kBias = 127;
};
template <>
struct Traits<double> {
  using Bits = std::uint64_t;
  static constexpr int kFraction = 52, kBias = 1023;
};

// The exact value of a finite positive bit pattern; the infinity pattern
// gives the next power of two after the largest finite value.
template <typename Float>
Dyadic exactValue(std::uint64_t bitPattern) {
  using T = Traits<Float>;
  const std::uint64_t fraction = bitPattern & ((std::uint64_t{1} << T::kFraction) - 1);
  const int biased = static_cast<int>(bitPattern >> T::kFraction);
  if (biased == 0) return {fraction, 1 - T::kBias - T::kFraction};
  return {fraction | (std::uint64_t{1} << T::kFraction), biased - T::kBias - T::kFraction};
}

// The point halfway between two adjacent patterns.
template <typename Float>
Dyadic halfway(std::uint64_t low) {
  const Dyadic a = exactValue<Float>(low), b = exactValue<Float>(low + 1);
  const int e = std::min(a.exponent, b.exponent);
  return {(a.mantissa << (a.exponent - e)) + (b.mantissa << (b.exponent - e)), e - 1};
}

// Whether `result` is x rounded to nearest, ties to even.
template <typename Float>
testing::AssertionResult roundsCorrectly(const Decimal& x, Float result) {
  using Bits = typename Traits<Float>::Bits;
  const std::uint64_t b = std::bit_cast<Bits>(result);
  const std::uint64_t infinity = std::bit_cast<Bits>(std::numeric_limits<Float>::infinity());
  const bool even = (b & 1) == 0;
  auto fail = [&](const char* why) {
    return testing::AssertionFailure() << x.digits << "e" << x.exponent << " gave bits " << std::hex << b << ": "
                                       << why;
  };
  if (std::signbit(result) || b > infinity) return fail("negative or NaN");
  if (b == infinity) {
    return compare(x, halfway<Float>(infinity - 1)) >= 0 ? testing::AssertionSuccess() : fail("overflow too early");
  }
  const int above = compare(x, halfway<Float>(b));
  if (above > 0 || (above == 0 && !even)) return fail("should round up");
  if (b > 0) {
    const int below = compare(x, halfway<Float>(b - 1));
    if (below < 0 || (below == 0 && !even)) return fail("should round down");
  }
  return testing::AssertionSuccess();
}

// The decimal form of an exact dyadic value.
Decimal toDecimal(const Dyadic& y) {
  Big m(y.mantissa);
  if (y.exponent >= 0) {
    m.shiftLeft(y.exponent);
    return {m.toDecimal(), 0};
  }
  m.mulPow5(-y.exponent);
  return {m.toDecimal(), y.exponent};
}

// Writes x in free-format text with the point at a varying place.
std::string text(const Decimal& x, std::mt19937_64& random) {
  const std::size_t point = random() % (x.digits.size() + 1);
  const long long exponent = x.exponent + static_cast<long long>(x.digits.size() - point);
  std::string t = x.digits.substr(0, point) + "." + x.digits.substr(point);
  static const char* const kLetters[] = {"E", "e", "D", "q"};
  return t + kLetters[random() % 4] + std::to_string(exponent);
}

float viaReader(const std::string& value) {
  float f = 0;
  const detail::NumberToken token = detail::scanNumber(value.data(), value.data() + value.size());
  EXPECT_EQ(token.error, 0) << value;
  EXPECT_EQ(token.length, value.size()) << value;
  detail::convertReal(token, value.data(), f);
  return f;
}

double viaBinary64(const Decimal& x) {
  detail::DecimalParts parts;
  parts.integerDigits = x.digits;
  parts.exponent = x.exponent;
  return detail::toBinary64(parts).value;
}

// The decimal variants around an exact point: the point itself, and values
// just above and below it, short and with several hundred digits.
std::vector<Decimal> around(const Decimal& p) {
  std::vector<Decimal> out{p};
  out.push_back({p.digits + "1", p.exponent - 1});
  out.push_back({p.digits + std::string(300, '0') + "1", p.exponent - 301});
  out.push_back({p.digits + std::string(900, '0'), p.exponent - 900});
  Decimal below = p;  // p minus one unit in a digit beyond its last
  std::string& d = below.digits;
  std::size_t i = d.size();
  while (i-- > 0 && d[i] == '0') d[i] = '9';
  if (i != std::string::npos) --d[i];
  out.push_back({d + "9", p.exponent - 1});
  out.push_back({d + std::string(400, '9'), p.exponent - 400});
  return out;
}

using FloatingPointModeOfTheRun = RunFloatingPointMode;

TEST_F(FloatingPointModeOfTheRun, Binary32HalfwayPointsAndTheirNeighbours) {
  std::mt19937_64 random(20240611);
  std::vector<std::uint32_t> lows;
  for (std::uint32_t b = 0; b < 300; ++b) lows.push_back(b);                  // smallest subnormals
  for (std::uint32_t b = 0x007FFF00; b < 0x00800100; ++b) lows.push_back(b);  // subnormal to normal
  for (std::uint32_t b = 0x7F7FFF00; b < 0x7F800000; ++b) lows.push_back(b);  // overflow limit
  for (std::uint32_t b = 0x4B7FFF80; b < 0x4B800080; ++b) lows.push_back(b);  // around 2^24
  for (int i = 0; i < 6000; ++i) lows.push_back(static_cast<std::uint32_t>(random() % 0x7F800000u));
  std::size_t checked = 0;
  for (std::uint32_t low : lows) {
    for (const Decimal& x : around(toDecimal(halfway<float>(low)))) {
      ASSERT_TRUE(roundsCorrectly(x, viaReader(text(x, random))));
      ++checked;
    }
  }
  EXPECT_GT(checked, 40000u);
}

TEST_F(FloatingPointModeOfTheRun, Binary32ExactValuesAndRandomDigits) {
  std::mt19937_64 random(77);
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t b = static_cast<std::uint32_t>(random() % 0x7F800000u);
    const std::string value = text(toDecimal(exactValue<float>(b)), random);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(viaReader(value)), b) << value;
  }
  for (int i = 0; i < 30000; ++i) {  // short values: the common case
    Decimal x{std::to_string(1 + random() % (i % 2 ? 16777216 : 99999999)), static_cast<int>(random() % 25) - 12};
    ASSERT_TRUE(roundsCorrectly(x, viaReader(text(x, random))));
  }
  for (int i = 0; i < 40000; ++i) {
    const std::size_t length = 1 + random() % (i % 10 == 0 ? 900 : 25);
    Decimal x{std::string(length, '0'), static_cast<int>(random() % 110) - 70};
    for (char& d : x.digits) d = static_cast<char>('0' + random() % 10);
    if (x.digits[0] == '0') x.digits[0] = '1';
    ASSERT_TRUE(roundsCorrectly(x, viaReader(text(x, random))));
  }
}

TEST_F(FloatingPointModeOfTheRun, Binary64HalfwayPoints) {
  std::mt19937_64 random(5);
  std::vector<std::uint64_t> lows{0, 1, 2, 0x000FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFEull, 0x7FEFFFFFFFFFFFFFull};
  for (int i = 0; i < 400; ++i) lows.push_back(random() % 0x7FF0000000000000ull);
  for (std::uint64_t low : lows)
    for (const Decimal& x : around(toDecimal(halfway<double>(low)))) ASSERT_TRUE(roundsCorrectly(x, viaBinary64(x)));
}

}  // namespace
}  // namespace beamcorr::textio
