// SPDX-License-Identifier: MIT
// real_layout.h - the layout of the real field edits Fw.d and Gw.d.
//
// Every digit comes from roundScaled (scaled_decimal.h), the one rounding;
// each form of the text is written once, here, on the result it gives:
//   fixedForm: |x| rounded to `places` decimals as "-123.4567", right-
//     justified in `width` columns, asterisks when it does not fit: the low
//     `places` digits, the point, the digits above them ("0" when none).
//   exponentForm: d + 1 significant digits as "-d.ddddddE+xx", right-
//     justified in `width` columns. The decimal exponent E = floor(log10 |x|)
//     is the estimate from the binary order or one more: rounding to d - E
//     places gives d + 2 digits when the estimate was low, or when |x| rounds
//     up to 10^(E+1) (9.9999995 to 10.00000), and either way E moves up one.
//   generalDecade: the decade s of the fixed branch of Gw.d, or -1 for the
//     exponent branch, from the digits S of |x| rounded to d + 3 places and
//     m, the position of their first nonzero digit: m outside -1..d gives the
//     exponent branch; s is m, one more when the first d digits of S are
//     nines and the next is 5 or more (the exponent branch when that passes
//     d), one less when they read 1 and d zeros and the next is 4 or less.
//   writeFixedField, writeGeneralField: the edits Fw.d and Gw.d under scale
//     factor 1 as fixed_field.h describes them, special values, subnormals
//     and zero included.
// Like the digit writers (field_digits.h), every form writes its field from
// the right and may cover kFieldSlack bytes in front of it; the standalone
// edits of fixed_field.h build in a buffer of their own and copy the field.
// Everything is inline, so the fields of an edit list known at compile time
// (the row's) are straight-line code for their widths and places; only the
// exact path of the rounding and the special values are calls. Integer
// arithmetic only, so the floating-point mode changes nothing.
//
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/numbers/field_digits.h"
#include "textio/numbers/scaled_decimal.h"

namespace beamcorr::textio::detail {

inline constexpr std::uint32_t kSignBit = 0x80000000u;
inline constexpr std::uint32_t kExponentMask = 0x7f800000u;

// NaN and the infinities, right-justified in width columns (real_edit.cpp).
void writeSpecialValue(std::uint32_t bits, int width, char* out);

inline void fillAsterisks(char* out, int width) {
  if (width > 0) std::memset(out, '*', static_cast<std::size_t>(width));
}

// Moves the digits [first, point) one column to the left and puts the
// point behind them; returns where they start now. A short run moves in one
// sixteen-byte copy that may cover bytes in front of it (kFieldSlack).
inline char* insertPoint(char* first, char* point) {
  if (point - first <= 16) {
    char moved[16];
    std::memcpy(moved, point - 16, 16);
    std::memcpy(point - 17, moved, 16);
  } else {
    std::memmove(first - 1, first, static_cast<std::size_t>(point - first));
  }
  point[-1] = '.';
  return first - 1;
}

inline void fixedForm(std::uint32_t bits, bool negative, int width, int places, char* out) {
  const int sign = negative ? 1 : 0;
  // A magnitude of 2^23 or more (exponent field 150 on) has at least D + 1
  // integer digits, D = decimalOrderBelow(binaryOrder): when even those do
  // not fit, the field is asterisks without rounding.
  if (((bits >> 23) & 0xff) >= 150 && sign + decimalOrderBelow(binaryOrder(bits)) + 2 + places > width) {
    fillAsterisks(out, width);
    return;
  }
  char buffer[kMaxRoundedDigits];
  roundScaled(bits, places, buffer, [&](const ScaledDecimal& r) {
    const int integerDigits = r.count() > places ? r.count() - places : 1;
    if (sign + integerDigits + 1 + places > width) {
      fillAsterisks(out, width);
      return;
    }
    char* p = insertPoint(r.writeDigits(places + 1, out + width), out + width - places);
    if (negative) *--p = '-';
    blanksBetween(out, p);
  });
}

inline void exponentForm(std::uint32_t bits, bool negative, int width, int digits, char* out) {
  const int sign = negative ? 1 : 0;
  if (sign + digits + 6 > width) {
    fillAsterisks(out, width);
    return;
  }
  char buffer[kMaxRoundedDigits];
  int exponent = decimalOrderBelow(binaryOrder(bits));
  ScaledDecimal r = roundScaled(bits, digits - exponent, buffer);
  if (r.count() > digits + 1) {
    ++exponent;
    r = roundScaled(bits, digits - exponent, buffer);
    if (r.count() > digits + 1) {
      ++exponent;  // rounded up to 10^(d+1): the digits read 1 and d zeros
      buffer[0] = '1';
      std::memset(buffer + 1, '0', static_cast<std::size_t>(digits));
      r = ScaledDecimal::ofDigits(buffer, digits + 1);
    }
  }
  char* const end = out + width - 4;  // "E+xx" follows the digits
  char* p = insertPoint(r.writeDigits(digits + 1, end), end - digits);
  const int magnitude = exponent < 0 ? -exponent : exponent;  // 45 at most
  end[0] = 'E';
  end[1] = exponent < 0 ? '-' : '+';
  end[2] = static_cast<char>('0' + magnitude / 10);
  end[3] = static_cast<char>('0' + magnitude % 10);
  if (negative) *--p = '-';
  blanksBetween(out, p);
}

// The runs the decade rule compares the leading digits with.
inline constexpr struct DecadeRuns {
  char nines[kMaxRoundedDigits];
  char zeros[kMaxRoundedDigits];
  constexpr DecadeRuns() : nines(), zeros() {
    for (int i = 0; i < kMaxRoundedDigits; ++i) nines[i] = '9', zeros[i] = '0';
  }
} kDecadeRuns;

inline int generalDecade(std::uint32_t bits, int digits) {
  const int places = digits + 3;
  char buffer[kMaxRoundedDigits];
  return roundScaled(bits, places, buffer, [&](const ScaledDecimal& r) {
    // m = count - places lies in -1..d for a count from d + 2 to 2d + 3.
    if (r.count() < digits + 2 || r.count() > 2 * digits + 3) return -1;
    const int m = r.count() - places;
    char leading[kFieldSlack + kMaxRoundedDigits];  // the digits the rule reads: the first d + 2
    const char* const first = r.writeLeading(digits + 2, leading + sizeof leading);
    const auto size = static_cast<std::size_t>(digits);
    if (std::memcmp(first, kDecadeRuns.nines, size) == 0 && first[digits] >= '5') return m == digits ? -1 : m + 1;
    if (first[0] == '1' && std::memcmp(first + 1, kDecadeRuns.zeros, size) == 0 && first[digits + 1] <= '4')
      return m - 1;
    return m;
  });
}

inline void writeFixedField(std::uint32_t bits, int width, int places, char* out) {
  if ((bits & kExponentMask) == kExponentMask) return writeSpecialValue(bits, width, out);
  // Subnormal values are written as zero, without a sign.
  const bool subnormalOrZero = (bits & kExponentMask) == 0;
  fixedForm(subnormalOrZero ? 0u : bits, !subnormalOrZero && (bits & kSignBit) != 0, width, places, out);
}

inline void writeGeneralField(std::uint32_t bits, int width, int digits, char* out) {
  constexpr int kTrailingBlanks = 4;
  if ((bits & kExponentMask) == kExponentMask) return writeSpecialValue(bits, width, out);
  const bool zero = (bits & ~kSignBit) == 0;
  const bool negative = (bits & kSignBit) != 0 && !zero;
  const int decade = zero ? 1 : generalDecade(bits, digits);  // zero: one place fewer, no sign
  if (decade < 0) return exponentForm(bits, negative, width, digits, out);
  // The blanks first: the fixed form then covers whatever their store put in front of them.
  const int fixedWidth = std::max(width - kTrailingBlanks, 0);
  blanksBetween(out + fixedWidth, out + width);
  fixedForm(bits, negative, fixedWidth, digits - decade, out);
}

}  // namespace beamcorr::textio::detail
