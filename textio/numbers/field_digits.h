// SPDX-License-Identifier: MIT
// field_digits.h - writing decimal digits and blanks into a caller's buffer.
//
// kPowersOfTen holds 10^0 to 10^19, every power of ten below 2^64.
// digitCount gives the number of decimal digits of v (1 for zero).
// digitsBefore writes the decimal digits of v so that they end just before
// `end`, from the right (eight at a time while more than eight remain, then
// two at a time), with leading zeros up to `minimum`
// digits (at least one digit in any case), and returns where they start.
// blanksBetween fills [from, to) with blanks in a few wide stores, with no
// library call for the short runs of a field. writeInteger is the Iw edit
// (formatInteger, fixed_field.h), inline so that a width known at compile time
// folds into it.
//
// Used by the rounding (scaled_decimal.h) and the field edits; not a public
// contract.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// floor(log10 v) + 1. For a bit width b from 1 to 64, e = (b * 1233) >> 12
// (1233 / 4096 = 0.30103 less 4.6e-6, log10 2 from below) is such that
// every v of width b has e or e + 1 digits, so one comparison with 10^e
// gives the count. digitCountEstimate is e alone, for the test that checks
// it at both ends of every width (scaled_decimal_test.cpp).
inline constexpr int digitCountEstimate(int bitWidth) { return (bitWidth * 1233) >> 12; }

inline int digitCount(std::uint64_t v) {
  const int estimate = digitCountEstimate(std::bit_width(v));
  return v == 0 ? 1 : estimate + (v >= kPowersOfTen[estimate] ? 1 : 0);
}

// Two digits of v < 100 just before p; returns where they start.
inline char* pairBefore(std::uint32_t v, char* p) {
  p -= 2;
  std::memcpy(p, kDigitPairs + v * 2, 2);
  return p;
}

// digitsBefore for v below 2^32, in 32-bit arithmetic. The digits due under
// `minimum` come first, with no test of the value, so that with a constant
// minimum (a field's places) these steps unroll.
inline char* shortDigitsBefore(std::uint32_t v, int minimum, char* end) {
  char* p = end;
  for (; minimum >= 2; minimum -= 2, v /= 100) p = pairBefore(v % 100, p);
  if (p == end) minimum = 0;  // one digit at least: the steps below write it
  if (minimum == 1) {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  if (v == 0 && p != end) return p;
  for (; v >= 100; v /= 100) p = pairBefore(v % 100, p);
  if (v >= 10) return pairBefore(v, p);
  *--p = static_cast<char>('0' + v);
  return p;
}

inline char* digitsBefore(std::uint64_t v, int minimum, char* end) {
  char* p = end;
  while (v >= 100000000) {  // eight digits at a time while more remain, in 32-bit arithmetic
    const std::uint64_t high = v / 100000000;
    const auto low = static_cast<std::uint32_t>(v - high * 100000000);
    const std::uint32_t upper = low / 10000, lower = low % 10000;
    p = pairBefore(lower % 100, p);
    p = pairBefore(lower / 100, p);
    p = pairBefore(upper % 100, p);
    p = pairBefore(upper / 100, p);
    v = high;
    minimum -= 8;
  }
  return shortDigitsBefore(static_cast<std::uint32_t>(v), minimum, p);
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
