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
// when that is less) before `end`.
//
// x is m * 2^e with m < 2^24, so the result is one integer when it fits 64
// bits, and the lanes compute it inline:
//   - 64 bits: 0 <= places <= 11 and -63 <= e <= -1: m * 10^places is below
//     2^24 * 10^11 < 2^61, and a shift with its remainder against half a
//     unit decides the rounding (the usual case of every field);
//   - 128 bits: 0 <= places <= 19: m * 10^places is below 2^24 * 10^19 < 2^88,
//     shifted down for e < 0 (a shift beyond 88 bits leaves less than half a
//     unit: zero), or up for e >= 0 while the result fits 64 bits;
//   - -19 <= places < 0 and 0 <= e < 40: the integer m * 2^e (below 2^64)
//     divided by 10^-places, the remainder compared with half the divisor.
// Every other case (more than 19 places, a result of 64 bits or more, a
// fraction rounded inside its integer part) is the exact path of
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

// The exact path of roundScaled, for what the lanes do not cover.
[[gnu::noinline, gnu::cold]] int roundScaledExactly(std::uint32_t bits, int places, int minimum, char* end, int room);

// The digits of n, at least `minimum`, when they fit `room`; their number.
inline int writeScaled(std::uint64_t n, int minimum, char* end, int room) {
  const int count = digitCount(n);
  const int written = count > minimum ? count : minimum;
  if (written <= room) digitsBefore(n, minimum, end);
  return written;
}

inline int roundScaled(std::uint32_t bits, int places, int minimum, char* end, int room) {
  using Wide = unsigned __int128;
  const std::uint32_t field = (bits >> 23) & 0xff;
  const std::uint64_t m = field == 0 ? bits & 0x7fffff : (bits & 0x7fffff) | 0x800000;
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  if (static_cast<unsigned>(places) <= 11 && e < 0 && e > -64) {
    const std::uint64_t product = m * kPowersOfTen[places];
    const unsigned shift = static_cast<unsigned>(-e);
    const std::uint64_t quotient = product >> shift;
    const std::uint64_t remainder = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = remainder > half || (remainder == half && (quotient & 1) != 0);
    return writeScaled(quotient + (up ? 1 : 0), minimum, end, room);
  }
  if (static_cast<unsigned>(places) <= 19) {
    const Wide product = static_cast<Wide>(m) * kPowersOfTen[places];
    if (e >= 0) {
      if (e < 40 && (product >> (64 - e)) == 0)
        return writeScaled(static_cast<std::uint64_t>(product << e), minimum, end, room);
    } else if (e < -88) {
      return writeScaled(0, minimum, end, room);
    } else {
      const unsigned shift = static_cast<unsigned>(-e);
      const Wide quotient = product >> shift;
      const Wide remainder = product & ((Wide{1} << shift) - 1);
      const Wide half = Wide{1} << (shift - 1);
      const bool up = remainder > half || (remainder == half && (quotient & 1) != 0);
      if (const Wide rounded = quotient + (up ? 1 : 0); (rounded >> 64) == 0)
        return writeScaled(static_cast<std::uint64_t>(rounded), minimum, end, room);
    }
  } else if (places < 0 && places >= -19 && e >= 0 && e < 40) {
    const std::uint64_t value = m << e;  // below 2^64
    const std::uint64_t divisor = kPowersOfTen[-places];
    const std::uint64_t quotient = value / divisor;
    const std::uint64_t remainder = value - quotient * divisor;
    const std::uint64_t rest = divisor - remainder;  // remainder against half: remainder against rest
    const bool up = remainder > rest || (remainder == rest && (quotient & 1) != 0);
    return writeScaled(quotient + (up ? 1 : 0), minimum, end, room);
  }
  return roundScaledExactly(bits, places, minimum, end, room);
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
