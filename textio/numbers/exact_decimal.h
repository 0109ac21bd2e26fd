// SPDX-License-Identifier: MIT
// exact_decimal.h - the exact decimal digits of a binary32 magnitude.
//
// Every finite binary32 value is m * 2^e with m < 2^24 and -149 <= e <= 104,
// so its decimal expansion ends: at most 39 digits before the point and at most
// 149 after it. ExactDecimal keeps the integer part (below 2^128) and the
// fraction as a binary numerator over 2^k (k <= 149, held in three 64-bit
// limbs), and rounds from these once, to nearest with halfway cases to the
// even digit.
//
// The integer part is written out in decimal and fraction digits are
// produced one at a time, only as far as the rounding needs them; whether
// anything nonzero follows the rounding digit is read off the remaining
// numerator, so halfway cases are recognised exactly. This is the exact path
// of roundScaled (scaled_decimal.h), which answers the roundings that fit 64
// bits itself.
//
// It reads the bit pattern only and does no floating-point arithmetic, so the
// floating-point mode (flush-to-zero, denormals-are-zero) cannot change a
// digit, and subnormal values keep theirs. Nothing is allocated.
//
// Used by roundScaled (scaled_decimal.h); not a public contract.
#pragma once

#include <cstdint>

namespace beamcorr::textio::detail {

class ExactDecimal {
 public:
  static constexpr int kMaxIntegerDigits = 39;
  static constexpr int kMaxPlaces = 255;
  // Room for the digits of any rounding with places <= kMaxPlaces.
  static constexpr int kMaxDigits = kMaxIntegerDigits + kMaxPlaces + 1;

  // The magnitude of the binary32 value with these bits; the sign bit is
  // ignored. The exponent field must not be all ones (no NaN or infinity).
  explicit ExactDecimal(std::uint32_t bits);

  // Writes the digits of round(|x| * 10^places) to out, most significant
  // first, without leading zeros; a zero result is the one digit '0'. places
  // may be negative (rounding inside the integer part) and is at most
  // kMaxPlaces; out has room for kMaxDigits. Returns the number of digits.
  int roundedDigits(int places, char* out) const;

 private:
  // numerator / 2^bits, numerator < 2^bits.
  class Fraction {
   public:
    Fraction() = default;
    Fraction(std::uint32_t numerator, int bits);
    // Multiplies by ten and returns the digit that moves before the point.
    int nextDigit();
    bool isZero() const { return (limb_[0] | limb_[1] | limb_[2]) == 0; }

   private:
    std::uint64_t limb_[3] = {0, 0, 0};  // least significant first
    int bits_ = 0;
  };

  unsigned __int128 integerPart_ = 0;
  Fraction fraction_;
};

}  // namespace beamcorr::textio::detail
