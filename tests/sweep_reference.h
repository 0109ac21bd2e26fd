// SPDX-License-Identifier: MIT
// sweep_reference.h - a fast exact reference for the number edits, made for
// sweeps over every bit pattern.
//
// It gives the text of Iw, of Fw.d (d <= 7; one text placed in fields of any
// width, from 2^34 on wider than every field of the system) and of G14.6
// under scale factor 1 for one bit pattern, and the correctly rounded P-significant-digit decimal form
// of a binary32 value (P <= 9), and the exact decimal value of the point
// halfway between two neighbouring binary32 values. It shares no code with
// the program's edits and is written to be checked against the plain string
// reference of fixed_field_reference.h, which it must agree with everywhere.
//
// Every result is exact. A finite value is m * 2^e with an integer m below
// 2^24. Scaling by a power of ten is integer arithmetic on that pair:
//   x * 10^j = m * 5^j * 2^(e + j)            for j >= 0,
//   x * 10^j = (m * 2^e) / (5^i * 2^i)        for j = -i < 0,
// done in unsigned 128-bit integers whenever the operands provably fit
// (bit widths are added before multiplying), and otherwise in Wide, a small
// fixed-size big integer of this header. The quotient is then rounded to
// nearest, halfway cases to even, from its remainder.
//
// The G decade is chosen from the nine-place rounding N (a count of 10^-9)
// with one table of intervals per position m of the first digit: from
// 10^(m+8) the lower edge (decade m - 1) up to 10^(m+8) + 5 * 10^(m+1), the
// middle (decade m) up to 10^(m+9) - 5 * 10^(m+2), the upper edge (decade
// m + 1, or the exponent form for m = 6) up to 10^(m+9).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sweep_reference {

using U128 = unsigned __int128;

// ---------------------------------------------------------------- values

struct Binary32 {
  enum class Kind : std::uint8_t { zero, subnormal, normal, infinity, nan };
  Kind kind;
  bool negative;
  std::uint32_t m;  // below 2^24; nonzero for subnormal and normal values
  int e;            // the value is m * 2^e
};

inline Binary32 decode(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t field = (bits >> 23) & 0xffu;
  const std::uint32_t fraction = bits & 0x7fffffu;
  if (field == 0xffu) return {fraction != 0 ? Binary32::Kind::nan : Binary32::Kind::infinity, negative, 0, 0};
  if (field == 0) {
    if (fraction == 0) return {Binary32::Kind::zero, negative, 0, 0};
    return {Binary32::Kind::subnormal, negative, fraction, -149};
  }
  return {Binary32::Kind::normal, negative, fraction | 0x800000u, static_cast<int>(field) - 150};
}

// ---------------------------------------------------------------- powers

inline constexpr std::array<U128, 56> kPowersOf5 = [] {
  std::array<U128, 56> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;  // 5^55 < 2^128
  return p;
}();

inline constexpr std::array<std::uint64_t, 20> kPowersOf10 = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

inline int bitWidth(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v));
}

// ---------------------------------------------------------------- Wide

// An unsigned integer of up to 512 bits, little-endian 64-bit limbs; only
// what the references need: multiply by a small factor, shift left, split at
// a bit position, compare, and decimal digits.
class Wide {
 public:
  static constexpr int kLimbs = 8;

  explicit Wide(U128 v = 0) {
    limbs_[0] = static_cast<std::uint64_t>(v);
    limbs_[1] = static_cast<std::uint64_t>(v >> 64);
  }

  void multiply(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const U128 product = static_cast<U128>(limb) * factor + carry;
      limb = static_cast<std::uint64_t>(product);
      carry = static_cast<std::uint64_t>(product >> 64);
    }
  }

  void multiplyByPowerOf5(int n) {
    for (; n >= 27; n -= 27) multiply(static_cast<std::uint64_t>(kPowersOf5[27]));  // 5^27 < 2^64
    if (n > 0) multiply(static_cast<std::uint64_t>(kPowersOf5[static_cast<std::size_t>(n)]));
  }

  void shiftLeft(int n) {
    const int whole = n / 64;
    const int bits = n % 64;
    for (int i = kLimbs - 1; i >= 0; --i) {
      const int from = i - whole;
      std::uint64_t v = from >= 0 ? limbs_[static_cast<std::size_t>(from)] << bits : 0;
      if (bits != 0 && from - 1 >= 0) v |= limbs_[static_cast<std::size_t>(from - 1)] >> (64 - bits);
      limbs_[static_cast<std::size_t>(i)] = v;
    }
  }

  // The bits from position n up, as long as they fit 128 bits.
  U128 above(int n) const {
    const int w = n / 64;
    const int b = n % 64;
    auto limb = [&](int i) { return i < kLimbs ? limbs_[static_cast<std::size_t>(i)] : std::uint64_t{0}; };
    const std::uint64_t low = b == 0 ? limb(w) : (limb(w) >> b) | (limb(w + 1) << (64 - b));
    const std::uint64_t high = b == 0 ? limb(w + 1) : (limb(w + 1) >> b) | (limb(w + 2) << (64 - b));
    return (static_cast<U128>(high) << 64) | low;
  }

  // Compares the bits below position n with 2^(n-1), n >= 1: -1, 0 or 1.
  int belowAgainstHalf(int n) const {
    const int top = n - 1;
    const std::uint64_t topLimb = limbs_[static_cast<std::size_t>(top / 64)];
    if (((topLimb >> (top % 64)) & 1u) == 0) return -1;
    if ((topLimb & ((std::uint64_t{1} << (top % 64)) - 1)) != 0) return 1;
    for (int i = 0; i < top / 64; ++i)
      if (limbs_[static_cast<std::size_t>(i)] != 0) return 1;
    return 0;
  }

  bool isZero() const {
    return std::all_of(limbs_.begin(), limbs_.end(), [](std::uint64_t l) { return l == 0; });
  }

  // Decimal digits, no leading zeros ("0" for zero).
  std::string digits() const {
    Wide n = *this;
    std::string out;
    constexpr std::uint64_t kChunk = 10000000000000000000u;  // 10^19
    while (!n.isZero()) {
      std::uint64_t remainder = 0;
      for (int i = kLimbs - 1; i >= 0; --i) {
        const U128 current = (static_cast<U128>(remainder) << 64) | n.limbs_[static_cast<std::size_t>(i)];
        n.limbs_[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(current / kChunk);
        remainder = static_cast<std::uint64_t>(current % kChunk);
      }
      for (int i = 0; i < 19; ++i, remainder /= 10) out.push_back(static_cast<char>('0' + remainder % 10));
    }
    if (out.empty()) return "0";
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    std::reverse(out.begin(), out.end());
    return out;
  }

 private:
  std::array<std::uint64_t, kLimbs> limbs_{};
};

// ---------------------------------------------------------------- scaling

// floor(x * 10^j) and where the rest lies against one half (-1, 0, 1).
struct Scaled {
  U128 floor;
  int half;
  U128 rounded() const { return floor + ((half > 0 || (half == 0 && (floor & 1) != 0)) ? 1 : 0); }
};

// v / 2^k, k >= 0.
inline Scaled shiftDown(U128 v, int k) {
  if (k == 0) return {v, -1};
  if (k > 128) return {0, -1};
  if (k == 128) {
    const U128 half = static_cast<U128>(1) << 127;
    return {0, v > half ? 1 : v == half ? 0 : -1};
  }
  const U128 rest = v & ((static_cast<U128>(1) << k) - 1);
  const U128 half = static_cast<U128>(1) << (k - 1);
  return {v >> k, rest > half ? 1 : rest == half ? 0 : -1};
}

// x * 10^j for a nonzero finite x, when the floor fits 128 bits (the caller
// keeps it far below).
inline Scaled scale(std::uint32_t m, int e, int j) {
  if (j >= 0) {
    const int b = e + j;  // x * 10^j = m * 5^j * 2^b
    const auto ju = static_cast<std::size_t>(j);
    if (ju < kPowersOf5.size() && std::bit_width(m) + bitWidth(kPowersOf5[ju]) <= 128) {
      const U128 n = static_cast<U128>(m) * kPowersOf5[ju];
      if (b >= 0) return {n << b, -1};
      return shiftDown(n, -b);
    }
    Wide n(m);
    n.multiplyByPowerOf5(j);
    if (b >= 0) {
      n.shiftLeft(b);
      return {n.above(0), -1};
    }
    return {n.above(-b), n.belowAgainstHalf(-b)};
  }
  // x / 10^i = (m * 2^e) / (5^i * 2^i); callers ask this only for x >= 1, so
  // m * 2^e < 2^128 and i <= 45.
  const int i = -j;
  U128 numerator = m;
  U128 denominator = kPowersOf5[static_cast<std::size_t>(i)];
  if (e >= i) numerator <<= (e - i);
  else denominator <<= (i - e);
  const U128 q = numerator / denominator;
  const U128 r = numerator - q * denominator;
  const U128 twice = r << 1;  // denominator < 2^127
  return {q, twice > denominator ? 1 : twice == denominator ? 0 : -1};
}

// round(|x| * 10^places) for a finite x below 2^34 (zero and subnormals as they are).
inline std::uint64_t roundToPlaces(const Binary32& x, int places) {
  if (x.m == 0) return 0;
  return static_cast<std::uint64_t>(scale(x.m, x.e, places).rounded());
}

// |x| rounded to P significant digits: digits (10^(P-1) <= digits < 10^P)
// and exponent, |x| ~ digits * 10^(exponent - P + 1). x nonzero and finite.
struct Significant {
  std::uint64_t digits;
  int exponent;
};

inline Significant roundToSignificant(const Binary32& x, int precision) {
  // 2^(L-1) <= |x| < 2^L. A first guess of floor(log10 |x|) from L (78913 /
  // 2^18 is about log10 2); the exact scaled value then shows whether it was
  // right, and a wrong guess is moved until it is.
  const int L = static_cast<int>(std::bit_width(x.m)) + x.e;
  int exponent = ((L - 1) * 78913) >> 18;  // arithmetic shift: floor
  const std::uint64_t lowest = kPowersOf10[static_cast<std::size_t>(precision - 1)];
  const std::uint64_t beyond = kPowersOf10[static_cast<std::size_t>(precision)];
  Scaled s = scale(x.m, x.e, precision - 1 - exponent);
  while (s.floor < lowest || s.floor >= beyond) {
    exponent += s.floor < lowest ? -1 : 1;
    s = scale(x.m, x.e, precision - 1 - exponent);
  }
  auto digits = static_cast<std::uint64_t>(s.rounded());
  if (digits == beyond) {  // a carry into a new digit
    digits /= 10;
    ++exponent;
  }
  return {digits, exponent};
}

// ---------------------------------------------------------------- texts

// A text built from its last character to its first, in front of which
// there are only blanks; sized for every text here.
class Text {
 public:
  Text() { std::memset(buffer_, ' ', sizeof buffer_); }
  void put(char c) { *--begin_ = c; }
  void put(std::string_view s) {
    for (std::size_t i = s.size(); i-- > 0;) put(s[i]);
  }
  // The decimal digits of v, at least `atLeast` of them (leading zeros).
  void digits(std::uint64_t v, int atLeast = 1) {
    const char* stop = begin_ - atLeast;
    do {
      put(static_cast<char>('0' + v % 10));
      v /= 10;
    } while (v != 0 || begin_ > stop);
  }
  std::string_view view() const { return {begin_, static_cast<std::size_t>(end() - begin_)}; }
  // The field of `width` columns: the text right-justified, or asterisks.
  void field(int width, char* out) const {
    const auto w = static_cast<std::size_t>(width);
    if (static_cast<std::size_t>(end() - begin_) > w) std::memset(out, '*', w);
    else std::memcpy(out, end() - w, w);
  }

 private:
  const char* end() const { return buffer_ + sizeof buffer_; }
  char buffer_[40];
  char* begin_ = buffer_ + sizeof buffer_;
};

inline bool special(const Binary32& x, int width, char* out) {
  Text t;
  if (x.kind == Binary32::Kind::nan) t.put("NaN");
  else if (x.kind != Binary32::Kind::infinity) return false;
  else if (x.negative) t.put(width >= 9 ? "-Infinity" : "-Inf");
  else t.put(width >= 8 ? "Infinity" : "Inf");
  t.field(width, out);
  return true;
}

// Iw of a 32-bit integer.
inline void integer(std::int32_t v, int width, char* out) {
  Text t;
  t.digits(v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v));
  if (v < 0) t.put('-');
  t.field(width, out);
}

// The fixed-point text of a value already rounded to `places` decimals
// (scaled = round(|x| * 10^places)), with a sign when asked.
inline Text fixedText(std::uint64_t scaled, int places, bool minus) {
  Text t;
  for (int i = 0; i < places; ++i, scaled /= 10) t.put(static_cast<char>('0' + scaled % 10));
  t.put('.');
  t.digits(scaled);
  if (minus) t.put('-');
  return t;
}

// The text of Fw.d for a finite x, d <= 7, before it is placed in a field:
// zero and subnormals without a sign; from 2^34 on wider than any field.
inline Text fixedFigure(const Binary32& x, int places) {
  Text t;
  if (x.kind != Binary32::Kind::normal) return fixedText(0, places, false);
  if (x.e + static_cast<int>(std::bit_width(x.m)) > 34) {  // |x| >= 2^34: more than 10 integer digits
    t.put("too wide for any field of the system");
    return t;
  }
  return fixedText(roundToPlaces(x, places), places, x.negative);
}

// "[-]d.ddd...E+xx" for |x| = digits * 10^(exponent - precision + 1).
inline Text exponentText(bool negative, Significant s, int precision) {
  Text t;
  t.digits(static_cast<std::uint64_t>(s.exponent < 0 ? -s.exponent : s.exponent), 2);
  t.put(s.exponent < 0 ? '-' : '+');
  t.put('E');
  const std::uint64_t unit = kPowersOf10[static_cast<std::size_t>(precision - 1)];
  t.digits(s.digits % unit, precision - 1);
  t.put('.');
  t.digits(s.digits / unit);
  if (negative) t.put('-');
  return t;
}

// The exponent form of G14.6: seven significant digits.
inline void exponentForm(const Binary32& x, char* out) {
  exponentText(x.negative, roundToSignificant(x, 7), 7).field(14, out);
}

// The decade s of the fixed branch for the nine-place rounding n of |x|, or -1
// for the exponent form.
inline int decadeOf(std::uint64_t n) {
  struct Position {
    std::uint64_t from, lowerEdgeEnd, upperEdgeFrom, to;  // [from, to): first digit at position m
  };
  static constexpr auto kPositions = [] {
    std::array<Position, 8> p{};
    for (int m = -1; m <= 6; ++m) {
      const auto a = static_cast<std::size_t>(m + 1);
      p[a] = {kPowersOf10[a + 7], kPowersOf10[a + 7] + 5 * kPowersOf10[a], kPowersOf10[a + 8] - 5 * kPowersOf10[a + 1],
              kPowersOf10[a + 8]};
    }
    return p;
  }();
  for (int m = -1; m <= 6; ++m) {
    const Position& p = kPositions[static_cast<std::size_t>(m + 1)];
    if (n < p.from || n >= p.to) continue;
    int s = m;
    if (n < p.lowerEdgeEnd) s = m - 1;
    else if (n >= p.upperEdgeFrom) s = m == 6 ? -1 : m + 1;
    return s;
  }
  return -1;
}

// G14.6 under scale factor 1.
inline void general14(const Binary32& x, char* out) {
  if (special(x, 14, out)) return;
  if (x.kind == Binary32::Kind::zero) {
    std::memcpy(out, "   0.00000    ", 14);
    return;
  }
  // From 2^20 on the nine-place rounding has at least seven integer digits.
  const int decade = x.e + static_cast<int>(std::bit_width(x.m)) > 20 ? -1 : decadeOf(roundToPlaces(x, 9));
  if (decade < 0) return exponentForm(x, out);
  fixedText(roundToPlaces(x, 6 - decade), 6 - decade, x.negative).field(10, out);
  std::memset(out + 10, ' ', 4);
}

// ---------------------------------------------------------------- decimal forms

// The correctly rounded `precision`-digit form of a finite x, as
// "[-]d.ddd...E+xx" (zero as 0.000...E+00 with its sign).
inline Text significantText(std::uint32_t bits, int precision) {
  const Binary32 x = decode(bits);
  const Significant s = x.kind == Binary32::Kind::zero ? Significant{0, 0} : roundToSignificant(x, precision);
  return exponentText(x.negative, s, precision);
}

inline std::string significantForm(std::uint32_t bits, int precision) {
  return std::string(significantText(bits, precision).view());
}

// The point halfway between the positive finite value with these bits and the
// next one up, exactly: digits * 10^exponent.
struct Decimal {
  std::string digits;
  int exponent;
};

inline Decimal halfwayAbove(std::uint32_t bits) {
  const Binary32 x = decode(bits);
  const std::uint32_t m = x.kind == Binary32::Kind::zero ? 0 : x.m;
  const int e = x.kind == Binary32::Kind::zero ? -149 : x.e;
  Wide n(2 * static_cast<U128>(m) + 1);  // (2m + 1) * 2^(e - 1)
  if (e - 1 >= 0) {
    n.shiftLeft(e - 1);
    return {n.digits(), 0};
  }
  n.multiplyByPowerOf5(1 - e);  // 2^-k = 5^k * 10^-k
  return {n.digits(), e - 1};
}

}  // namespace sweep_reference
