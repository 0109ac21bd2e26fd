// SPDX-License-Identifier: MIT
// real_edit_common.h - the common case of the real edits, inline.
//
// commonFixed writes Fw.d and commonGeneral Gw.d (scale factor 1) for the
// values that most fields hold: a normal binary32 magnitude from 2^-40 up to
// 2^23 with at most 11 places to round to, whose text fits the field. They
// give exactly the text of formatFixed and formatGeneral (fixed_field.h) and
// return true; for anything else (zero, subnormals, large or tiny values,
// more places, asterisks, the exponent branch of G) they write nothing and
// return false, and the caller uses formatFixed or formatGeneral, which try
// the same code first. Being inline, they let an edit list known at compile
// time fold its widths and places into the code.
//
// decadeOfScaled is the decade choice of Gw.d made on the integer
// n = round(|x| * 10^(d+3)), n >= 1, d <= 8: the decade s of the fixed branch,
// or -1 for the exponent branch. With `count` the digits of n and
// m = count - (d + 3) the position of its first nonzero digit: outside
// -1 <= m <= d the exponent branch; one higher when the first d digits are
// nines and the next is 5 or more (n >= 10^count - 5 * 10^(count-d-1)), the
// exponent branch when that passes 10^d; one lower when the first d + 1 read 1
// and d zeros and the next is 4 or less (n < 10^(count-1) + 5 * 10^(count-d-2)).
//
// Integer arithmetic only, so the floating-point mode changes nothing.
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <cstdint>

#include "textio/numbers/field_digits.h"
#include "textio/numbers/scaled_decimal.h"

namespace beamcorr::textio::detail {

inline int decadeOfScaled(std::uint64_t n, int digits) {
  const int count = digitCount(n);
  const int m = count - (digits + 3);
  if (m < -1 || m > digits) return -1;
  // Here digits + 2 <= count <= 2 * digits + 3 <= 19.
  if (n >= kPowersOfTen[count] - 5 * kPowersOfTen[count - digits - 1]) return m == digits ? -1 : m + 1;
  if (n < kPowersOfTen[count - 1] + 5 * kPowersOfTen[count - digits - 2]) return m - 1;
  return m;
}

// The magnitude's exponent field lies in 87..149 and places in 0..11: the
// range of the inline case of roundScaled.
inline bool commonMagnitude(std::uint32_t bits, int places) {
  return ((bits >> 23) & 0xff) - 87u <= 149u - 87u && static_cast<unsigned>(places) <= 11;
}

inline bool commonFixed(std::uint32_t bits, int width, int places, char* out) {
  if (!commonMagnitude(bits, places)) return false;
  std::uint64_t scaled;
  roundScaled(bits, places, scaled);
  const bool negative = (bits >> 31) != 0;
  const std::uint64_t unit = kPowersOfTen[places];
  const std::uint64_t integer = scaled / unit;
  const int integerDigits = digitCount(integer);
  if ((negative ? 1 : 0) + integerDigits + 1 + places > width) return false;
  char* p = exactDigitsBefore(scaled - integer * unit, places, out + width);
  *--p = '.';
  p = digitsBefore(integer, 1, p);
  if (negative) *--p = '-';
  blanksBetween(out, p);
  return true;
}

inline bool commonGeneral(std::uint32_t bits, int width, int digits, char* out) {
  constexpr int kTrailingBlanks = 4;
  if (digits < 1 || digits > 8 || width < kTrailingBlanks || !commonMagnitude(bits, digits + 3)) return false;
  std::uint64_t n;
  roundScaled(bits, digits + 3, n);
  if (n == 0) return false;
  const int decade = decadeOfScaled(n, digits);
  if (decade < 0 || !commonFixed(bits, width - kTrailingBlanks, digits - decade, out)) return false;
  blanksBetween(out + width - kTrailingBlanks, out + width);
  return true;
}

}  // namespace beamcorr::textio::detail
