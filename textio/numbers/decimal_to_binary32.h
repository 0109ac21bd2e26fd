// SPDX-License-Identifier: MIT
// decimal_to_binary32.h - exact conversion of a decimal number to binary32 and binary64.
//
// A DecimalParts value is a decimal number already taken apart by a scanner:
// the digits before and after the point (either may be empty, not both in
// practice) and the power of ten of the last of them: the value is the
// digits read as one integer times 10^exponent. The conversion rounds the exact decimal value
// once to the nearest binary32 (or binary64) value, halfway cases to the even
// significand. Subnormal results are produced, never flushed to zero, and the
// result is the same whatever the floating-point mode of the thread
// (flush-to-zero and denormals-are-zero included): no subnormal ever passes
// through floating-point arithmetic.
//
// A value at or above the overflow limit (halfway between the largest finite
// value and the next power of two) gives an infinity and `overflow` set; a
// value at or below half the smallest subnormal gives a zero, without
// overflow. The sign of a zero is kept.
//
// Any number of digits is taken: beyond the digits that can decide the
// rounding, the rest is reduced to one sticky digit. No allocation; the work
// buffer is on the stack.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace beamcorr::textio::detail {

// The written exponent a scanner passes on is clamped to this magnitude;
// anything larger already decides overflow or underflow.
inline constexpr std::int64_t kDecimalExponentLimit = 1000000000;

struct DecimalParts {
  std::string_view integerDigits;   // decimal digits only
  std::string_view fractionDigits;  // decimal digits only
  std::int64_t exponent = 0;        // power of ten of the last digit
  bool negative = false;
};

template <typename Float>
struct Conversion {
  Float value;
  bool overflow;
};

Conversion<float> toBinary32(const DecimalParts& number);

// The powers of ten that binary64 holds exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The fast conversion of a nonzero significand * 10^exponent10 to the nearest
// binary32 magnitude, for significand <= 2^53 and |exponent10| <= 22: both
// are exact binary64 values, so one binary64 multiplication or division gives
// the exact value rounded once (the run computes with round to nearest). That
// result lies on the same side of every point halfway between two binary32
// values as the exact value, or on the point itself; rounding it to binary32
// is therefore exact unless it is such a point, and then this returns false
// for the exact path to decide. All values involved are normal (at least
// 1e-22, at most 2^53 * 10^22 < 2^127), so flush-to-zero and
// denormals-are-zero cannot change the result. Returns false outside these
// bounds as well. An exponent of 0 divides by 1, which is exact: so a caller
// whose exponent is never positive (the reader's common shape) needs no
// branch on its sign.
// Defined here, inline, as the reader calls it once per value.
inline bool fastBinary32(std::uint64_t significand, std::int64_t exponent10, float& magnitude) {
  constexpr std::uint64_t kExactSignificand = std::uint64_t{1} << 53;
  if (significand == 0 || significand > kExactSignificand || exponent10 < -22 || exponent10 > 22) return false;
  const auto w = static_cast<double>(significand);
  const double once = exponent10 <= 0 ? w / kExactPowers[-exponent10] : w * kExactPowers[exponent10];
  // The 29 bits below the last binary32 place read 1000...0 at a halfway point.
  constexpr std::uint64_t kBelowBinary32 = (std::uint64_t{1} << 29) - 1;
  if ((std::bit_cast<std::uint64_t>(once) & kBelowBinary32) == std::uint64_t{1} << 28) return false;
  magnitude = static_cast<float>(once);
  return true;
}

Conversion<double> toBinary64(const DecimalParts& number);

}  // namespace beamcorr::textio::detail
