// SPDX-License-Identifier: MIT
// scaled_decimal.h - |x| * 10^places rounded once, written as decimal digits.
//
// roundScaled is the one rounding of the output edits. For the binary32
// value x with these bits (sign ignored; not NaN or infinity) it computes
// round(|x| * 10^places), to nearest with halfway cases to the even integer,
// exactly. The result (ScaledDecimal) is that integer when it fits 64 bits,
// else its decimal digits in the buffer the caller gives (kMaxRoundedDigits
// bytes, left alone when the integer fits); either way it tells its digit
// count and writes its low digits, the digits above them, or its leading
// digits into the caller's memory, which is all the layout of a field needs.
//
// x is m * 2^e with m < 2^24, so the result is one integer when it fits 64
// bits, and the lanes (roundScaledInteger) compute it inline:
//   - 64 bits: 0 <= places <= 11 and -63 <= e <= -1: m * 10^places is below
//     2^24 * 10^11 < 2^61, and a shift with its remainder against half a
//     unit decides the rounding (the usual case of every field);
//   - 128 bits: 0 <= places <= 19: m * 10^places is below 2^24 * 10^19 < 2^88,
//     shifted down for e < 0 (a shift beyond 88 bits leaves less than half a
//     unit: zero), or up for e >= 0 while the result fits 64 bits;
//   - -19 <= places < 0 and 0 <= e < 40: the integer m * 2^e (below 2^64)
//     divided by 10^-places, the remainder compared with half the divisor.
// Every other case (more than 19 places, a result of 64 bits or more, a
// fraction rounded inside its integer part) is the exact path, the digits of
// ExactDecimal (exact_decimal.h), called out of line.
//
// binaryOrder gives floor(log2 |x|) of a nonzero magnitude, subnormals
// included, and decimalOrderBelow floor(b * log10 2) for such an order b:
// the decimal exponent floor(log10 |x|) is that or one more.
//
// No floating-point arithmetic, so the floating-point mode changes nothing.
// Used by the real field edits (fixed_field.h); not a public contract.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/hints/compiler_hints.h"
#include "textio/numbers/field_digits.h"

namespace beamcorr::textio::detail {

// The most digits a rounding gives: 39 before the point and 255 places after it.
inline constexpr int kMaxRoundedDigits = 39 + 255 + 1;

// round(|x| * 10^places) as roundScaled gives it: the integer when it fits
// 64 bits, else its decimal digits (most significant first, no leading
// zeros) in the caller's buffer.
class ScaledDecimal {
 public:
  static ScaledDecimal ofInteger(std::uint64_t n) { return ScaledDecimal(n, nullptr, digitCount(n)); }
  static ScaledDecimal ofDigits(const char* digits, int count) { return ScaledDecimal(0, digits, count); }

  // The number of digits (1 for zero).
  int count() const { return count_; }

  // Writes all the digits, with leading zeros up to `minimum` digits, so
  // that they end just before `end`; returns where they start. Like the
  // digit writers (field_digits.h) it may cover kFieldSlack bytes in front.
  char* writeDigits(int minimum, char* end) const {
    char* const start = end - (count_ > minimum ? count_ : minimum);
    if (digits_ == nullptr) {
      digitBlocksBetween(integer_, start, end);
      return start;
    }
    std::memcpy(end - count_, digits_, static_cast<std::size_t>(count_));
    std::memset(start, '0', static_cast<std::size_t>((end - count_) - start));
    return start;
  }

  // Writes the first `keep` digits (all when there are fewer) so that they
  // end just before `end`; returns where they start.
  char* writeLeading(int keep, char* end) const {
    if (count_ <= keep) return writeDigits(1, end);
    if (digits_ == nullptr) {
      digitBlocksBetween(integer_ / kPowersOfTen[count_ - keep], end - keep, end);
    } else {
      std::memcpy(end - keep, digits_, static_cast<std::size_t>(keep));
    }
    return end - keep;
  }

 private:
  ScaledDecimal(std::uint64_t integer, const char* digits, int count)
      : integer_(integer), digits_(digits), count_(count) {}
  std::uint64_t integer_;
  const char* digits_;  // null when integer_ holds the result
  int count_;
};

// The exact path of roundScaled, for what the lanes do not cover: the
// digits of ExactDecimal in `buffer` (kMaxRoundedDigits).
BEAMCORR_COLD ScaledDecimal roundScaledExactly(std::uint32_t bits, int places, char* buffer);

// The lanes: round(|x| * 10^places) in `n` when one of them covers the case
// and the result fits 64 bits; false otherwise.
inline bool roundScaledInteger(std::uint32_t bits, int places, std::uint64_t& n) {
  using Wide = unsigned __int128;
  const std::uint32_t field = (bits >> 23) & 0xff;
  // The 64-bit lane: a normal x with -63 <= e <= -1, exponent field 87 to 149.
  if (static_cast<unsigned>(places) <= 11 && field - 87 <= 149 - 87) {
    const std::uint64_t product = ((bits & 0x7fffff) | 0x800000) * kPowersOfTen[places];
    const unsigned shift = 150 - field;
    const std::uint64_t quotient = product >> shift;
    const std::uint64_t remainder = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    n = quotient + (remainder > half || (remainder == half && (quotient & 1) != 0) ? 1 : 0);
    return true;
  }
  const std::uint64_t m = field == 0 ? bits & 0x7fffff : (bits & 0x7fffff) | 0x800000;
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  if (static_cast<unsigned>(places) <= 19) {
    const Wide product = static_cast<Wide>(m) * kPowersOfTen[places];
    if (e >= 0) {
      if (e >= 40 || (product >> (64 - e)) != 0) return false;
      n = static_cast<std::uint64_t>(product << e);
      return true;
    }
    if (e < -88) {
      n = 0;
      return true;
    }
    const unsigned shift = static_cast<unsigned>(-e);
    const Wide quotient = product >> shift;
    const Wide remainder = product & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    const Wide rounded = quotient + (remainder > half || (remainder == half && (quotient & 1) != 0) ? 1 : 0);
    if ((rounded >> 64) != 0) return false;
    n = static_cast<std::uint64_t>(rounded);
    return true;
  }
  if (places < 0 && places >= -19 && e >= 0 && e < 40) {
    const std::uint64_t value = m << e;  // below 2^64
    const std::uint64_t divisor = kPowersOfTen[-places];
    const std::uint64_t quotient = value / divisor;
    const std::uint64_t remainder = value - quotient * divisor;
    const std::uint64_t rest = divisor - remainder;  // remainder against half: remainder against rest
    n = quotient + (remainder > rest || (remainder == rest && (quotient & 1) != 0) ? 1 : 0);
    return true;
  }
  return false;
}

// Hands the result to use and returns what use returns. use is inlined
// twice, once for the lanes' integer and once for the exact path's digits,
// so that the layout code in it knows which of the two it holds.
template <class Use>
inline decltype(auto) roundScaled(std::uint32_t bits, int places, char* buffer, Use&& use) {
  if (std::uint64_t n; BEAMCORR_LIKELY(roundScaledInteger(bits, places, n))) return use(ScaledDecimal::ofInteger(n));
  return use(roundScaledExactly(bits, places, buffer));
}

inline ScaledDecimal roundScaled(std::uint32_t bits, int places, char* buffer) {
  return roundScaled(bits, places, buffer, [](const ScaledDecimal& r) { return r; });
}

inline int binaryOrder(std::uint32_t bits) {
  const std::uint32_t field = (bits >> 23) & 0xff;
  return field == 0 ? std::bit_width(bits & 0x7fffff) - 150 : static_cast<int>(field) - 127;
}

// (b * 78913) >> 18 (78913 / 2^18 = log10 2 less 7.9e-7) is floor(b * log10 2)
// for every binary order of a nonzero binary32, -149 <= b <= 127; the test
// checks each of them (scaled_decimal_test.cpp).
inline int decimalOrderBelow(int binaryOrder) { return (binaryOrder * 78913) >> 18; }

}  // namespace beamcorr::textio::detail
