// SPDX-License-Identifier: MIT
// field_digits.h - writing decimal digits and blanks into a caller's buffer.
//
// kPowersOfTen holds 10^0 to 10^19, every power of ten below 2^64.
// digitCount gives the number of decimal digits of v (1 for zero).
// eightDigits gives the eight digits of a value below 10^8 as one word of
// ASCII bytes. digitsBefore writes the decimal digits of v so that they end
// just before `end`, eight at a time from the right, with leading zeros up to
// `minimum` digits (at least one digit in any case), and returns where they
// start. blanksBetween fills [from, to) with blanks, sixteen at a time. Both
// write whole blocks: they may cover up to kFieldSlack bytes in front of what
// they return or fill, so the caller's buffer has that room there, and a
// record is built from its last field to its first. writeInteger is the Iw
// edit (formatInteger, fixed_field.h) under the same rule, inline so that a
// width known at compile time folds into it.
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

// The eight decimal digits of v < 10^8, leading zeros included, as ASCII
// bytes in one word, the most significant digit in the lowest byte (the
// first in memory on this little-endian machine). Lane arithmetic: v is cut
// into two halves below 10^4 in 32-bit lanes, each half into two pairs below
// 100 in 16-bit lanes, each pair into two digits in bytes. Each cut of a lane
// value h into q = h / b (kept in the lane's low half) and h - b q (moved to
// its high half, s bits up) is one subtraction: (h << s) - q * ((b << s) - 1)
// = ((h - b q) << s) + q, never negative. No lane can carry or borrow into
// the next: 9999 * 10486 < 2^27, 99 * 103 < 2^14, 99 * 6553599 < 2^30,
// 9 * 2559 < 2^15. The divisions by multiplication are exact on these
// ranges: (h * 10486) >> 20 is h / 100 for every h < 10^4 (the error
// h * 2.3e-7 stays below 1/100), and (p * 103) >> 10 is p / 10 for every
// p < 100 (error below 0.06 / 10); the test checks every v below 10^8
// (scaled_decimal_test.cpp).
inline std::uint64_t eightDigits(std::uint32_t v) {
  const std::uint64_t high = v / 10000;
  const std::uint64_t halves = (std::uint64_t{v} << 32) - high * ((std::uint64_t{10000} << 32) - 1);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007f0000007fULL;
  const std::uint64_t pairs = (halves << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fULL;
  const std::uint64_t digits = (pairs << 8) - tens * ((10 << 8) - 1);
  return digits | 0x3030303030303030ULL;
}

// How far the writers below may write in front of the start they return:
// a caller's buffer has this many bytes before any place they write to.
// Fields built from right to left let their left neighbour, written later,
// cover those bytes.
inline constexpr int kFieldSlack = 16;

// Runs write(field, columns) for a field of `width` columns in a buffer of
// its own with kFieldSlack bytes in front, and copies the field to out:
// for a caller whose buffer has no such room. A field wider than any text
// an edit writes is blanks and then the text in its last kFieldRoom columns,
// as the edit itself would make it.
inline constexpr int kFieldRoom = 512;
template <class Write>
void writeWithoutSlack(char* out, int width, Write&& write) {
  if (width <= 0) return;
  char buffer[kFieldSlack + kFieldRoom];
  const int columns = width < kFieldRoom ? width : kFieldRoom;
  if (width > columns) std::memset(out, ' ', static_cast<std::size_t>(width - columns));
  write(buffer + kFieldSlack, columns);
  std::memcpy(out + (width - columns), buffer + kFieldSlack, static_cast<std::size_t>(columns));
}

// Writes the digits of v, below 10^(end - start), with leading zeros, into
// [start, end): blocks of eight from the right, the last of which may cover
// up to seven bytes in front of start.
inline void digitBlocksBetween(std::uint64_t v, char* start, char* end) {
  char* p = end;
  for (; p - 8 > start; p -= 8, v /= 100000000) {
    const std::uint64_t block = eightDigits(static_cast<std::uint32_t>(v % 100000000));
    std::memcpy(p - 8, &block, 8);
  }
  const std::uint64_t block = eightDigits(static_cast<std::uint32_t>(v));  // v < 10^8: the rest fits this block
  std::memcpy(p - 8, &block, 8);
}

// Writes the decimal digits of v so that they end just before `end`, with
// leading zeros up to `minimum` digits (at least one digit), and returns
// where they start; may cover up to seven bytes in front of that.
inline char* digitsBefore(std::uint64_t v, int minimum, char* end) {
  const int count = digitCount(v);
  char* const start = end - (count > minimum ? count : minimum);
  digitBlocksBetween(v, start, end);
  return start;
}

// Fills [from, to) with blanks, sixteen at a time from the right; the last
// store may cover up to 16 bytes before `from` (kFieldSlack): the first store
// is made even when the range is empty, so a field of up to sixteen columns
// takes one store and no test.
inline void blanksBetween(char* from, char* to) {
  do {
    std::memcpy(to - 16, "                ", 16);
    to -= 16;
  } while (to > from);
}

inline void writeInteger(std::int32_t value, int width, char* out) {
  if (width <= 0) return;
  // The magnitude in 32 unsigned bits, so that -2147483648 needs no special case.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int count = digitCount(magnitude);
  if (count + (value < 0 ? 1 : 0) > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  char* p = out + width - count;
  digitBlocksBetween(magnitude, p, out + width);
  if (value < 0) *--p = '-';
  blanksBetween(out, p);
}

}  // namespace beamcorr::textio::detail
