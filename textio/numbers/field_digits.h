// SPDX-License-Identifier: MIT
// field_digits.h - the digit and blank writing that the output edits share.
//
// digitCount gives the number of decimal digits of v (1 for zero).
// digitsBefore writes the decimal digits of an unsigned value so that they
// end just before `end`, two at a time from the right, with leading zeros up
// to `minimum` digits (at least one digit in any case), and returns where
// they start; exactDigitsBefore writes exactly `count` digits of a v below
// 10^count, in a loop that unrolls when count is a constant. blanksBetween fills [from, to) with blanks in a few wide
// stores, with no library call for the short runs of a field. writeInteger
// is the Iw edit (formatInteger, fixed_field.h), inline so that a width known
// at compile time folds into it.
//
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/numbers/scaled_decimal.h"

namespace beamcorr::textio::detail {

inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// floor(log10 v) + 1 from the bit length, corrected by one comparison.
inline int digitCount(std::uint64_t v) {
  const int estimate = (std::bit_width(v) * 1233) >> 12;
  return v == 0 ? 1 : estimate + (v >= kPowersOfTen[estimate] ? 1 : 0);
}

inline char* digitsBefore(std::uint64_t v, int minimum, char* end) {
  char* p = end;
  while (v >= 100) {
    const auto pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + v * 2, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  while (end - p < minimum) *--p = '0';
  return p;
}

inline char* exactDigitsBefore(std::uint64_t v, int count, char* end) {
  char* p = end;
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (count == 1) *--p = static_cast<char>('0' + v);
  return p;
}

inline void blanksBetween(char* from, char* to) {
  while (to - from >= 8) {
    std::memcpy(from, "        ", 8);
    from += 8;
  }
  const auto rest = to - from;
  if (rest & 4) {
    std::memcpy(from, "    ", 4);
    from += 4;
  }
  if (rest & 2) {
    std::memcpy(from, "  ", 2);
    from += 2;
  }
  if (rest & 1) *from = ' ';
}

inline void writeInteger(std::int32_t value, int width, char* out) {
  if (width <= 0) return;
  char text[11];  // "-2147483648"
  char* const end = text + sizeof text;
  // The magnitude in 32 unsigned bits, so that -2147483648 needs no special case.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char* p = digitsBefore(magnitude, 1, end);
  if (value < 0) *--p = '-';
  const int length = static_cast<int>(end - p);
  if (length > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  char* const field = out + (width - length);
  blanksBetween(out, field);
  std::memcpy(field, p, static_cast<std::size_t>(length));
}

}  // namespace beamcorr::textio::detail
