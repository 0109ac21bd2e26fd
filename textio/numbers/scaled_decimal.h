// SPDX-License-Identifier: MIT
// scaled_decimal.h - |x| * 10^places rounded once, in one integer, for short roundings.
//
// roundScaled computes round(|x| * 10^places) for the binary32 value x with
// these bits (sign ignored; not NaN or infinity), to nearest with halfway
// cases to the even integer, exactly, from the bit pattern: x is m * 2^e with
// m < 2^24, so for 0 <= places <= 19 the product m * 10^places is below 2^88
// and a 128-bit shift with its remainder against half a unit decides the
// rounding; for -19 <= places < 0 an integer x below 2^64 is divided by the
// power of ten and the remainder compared with half the divisor. It returns
// false, leaving `out` alone, when the result would not fit 64 bits or the
// case is outside these forms (|places| > 19, a fraction divided by a power
// of ten); ExactDecimal (exact_decimal.h) answers those.
//
// roundScaled is inline for the common case (a normal value below 2^23 and
// at most 11 places, in 64 bits) and calls roundScaledAny for the rest.
//
// binaryOrder gives floor(log2 |x|) of a nonzero magnitude, subnormals
// included, and decimalOrderBelow floor(b * log10 2) for such an order b:
// the decimal exponent floor(log10 |x|) is that or one more.
//
// No floating-point arithmetic, so the floating-point mode changes nothing.
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <cstdint>

namespace beamcorr::textio::detail {

inline constexpr std::uint64_t kPowersOfTen[20] = {1ULL,
                                                   10ULL,
                                                   100ULL,
                                                   1000ULL,
                                                   10000ULL,
                                                   100000ULL,
                                                   1000000ULL,
                                                   10000000ULL,
                                                   100000000ULL,
                                                   1000000000ULL,
                                                   10000000000ULL,
                                                   100000000000ULL,
                                                   1000000000000ULL,
                                                   10000000000000ULL,
                                                   100000000000000ULL,
                                                   1000000000000000ULL,
                                                   10000000000000000ULL,
                                                   100000000000000000ULL,
                                                   1000000000000000000ULL,
                                                   10000000000000000000ULL};

// Every case; roundScaled below answers the common one inline first.
bool roundScaledAny(std::uint32_t bits, int places, std::uint64_t& out);

inline bool roundScaled(std::uint32_t bits, int places, std::uint64_t& out) {
  // The common case in 64 bits: a normal x = m * 2^e with -64 < e < 0
  // (exponent field 87 to 149) and 0 <= places <= 11, so the product
  // m * 10^places is below 2^24 * 10^11 < 2^61.
  const std::uint32_t field = (bits >> 23) & 0xff;
  if (static_cast<unsigned>(places) > 11 || field - 87 > 149 - 87) return roundScaledAny(bits, places, out);
  const std::uint64_t product = ((bits & 0x7fffff) | 0x800000) * kPowersOfTen[places];
  const unsigned shift = 150 - field;
  const std::uint64_t quotient = product >> shift;
  const std::uint64_t remainder = product & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  out = quotient + (remainder > half || (remainder == half && (quotient & 1) != 0) ? 1 : 0);
  return true;
}

int binaryOrder(std::uint32_t bits);
inline int decimalOrderBelow(int binaryOrder) { return (binaryOrder * 78913) >> 18; }

}  // namespace beamcorr::textio::detail
