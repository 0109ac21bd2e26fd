// SPDX-License-Identifier: MIT
// scaled_decimal.h - |x| * 10^places rounded once, written as decimal digits.
//
// roundScaled is the one rounding of the output edits. For the binary32
// value x with these bits (sign ignored; not NaN or infinity) it computes
// round(|x| * 10^places), to nearest with halfway cases to the even integer,
// exactly, and writes its decimal digits into the caller's buffer so that
// they end just before `end`, with leading zeros up to `minimum` digits. It
// returns the number of digits; when that is more than `room`, nothing is
// written, so a caller can round straight into a field and learn that the
// text does not fit. The buffer needs room for kMaxRoundedDigits (or `room`
// when that is less) before `end`. roundScaledLeading is the same rounding
// for a caller that reads only the leading digits: it writes the first
// `keep` of them (all when there are fewer; kMaxRoundedDigits of room) and
// returns the number of all.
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

#include "textio/numbers/field_digits.h"

namespace beamcorr::textio::detail {

// The most digits a rounding gives: 39 before the point and 255 places after it.
inline constexpr int kMaxRoundedDigits = 39 + 255 + 1;

// The exact path of roundScaled and roundScaledLeading, for what the lanes
// do not cover.
[[gnu::noinline, gnu::cold]] int roundScaledExactly(std::uint32_t bits, int places, int minimum, char* end, int room);
[[gnu::noinline, gnu::cold]] int roundScaledLeadingExactly(std::uint32_t bits, int places, int keep, char* end);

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

inline int roundScaled(std::uint32_t bits, int places, int minimum, char* end, int room) {
  std::uint64_t n;
  if (!roundScaledInteger(bits, places, n)) return roundScaledExactly(bits, places, minimum, end, room);
  const int count = digitCount(n);
  const int written = count > minimum ? count : minimum;
  if (written <= room) digitsBefore(n, minimum, end);
  return written;
}

inline int roundScaledLeading(std::uint32_t bits, int places, int keep, char* end) {
  std::uint64_t n;
  if (!roundScaledInteger(bits, places, n)) return roundScaledLeadingExactly(bits, places, keep, end);
  const int count = digitCount(n);
  digitsBefore(count > keep ? n / kPowersOfTen[count - keep] : n, 1, end);
  return count;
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
