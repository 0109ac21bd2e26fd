// SPDX-License-Identifier: MIT
// short_decimal.h - the reader's common numeric value, read in one pass.
//
// scanShortDecimal recognises, at the start of `rest`, a value of the form
//   [sign] digits [. digits] [letter [sign] exponent-digits]
// with at least one digit before the letter, the letter one of E, D, Q in
// either case, one to five exponent digits, at most 19 significant digits
// (leading zeros do not count), followed by a space, tab, comma, slash or
// the end of `rest`. It finds the value's extent, sign, digits and exponent
// in the same pass: the value is significand * 10^exponent10 exactly. For
// any other text, including every form the reader refuses, it returns false
// and the general scanning and conversion (free_format_number.h) take the
// value; for a text it accepts, that general path would measure the same
// length, find no error and give the same item as shortInteger and
// shortReal, so the two paths can never be told apart.
//
// shortInteger stores a value of integer form (no point, no letter) that is
// in the 32-bit range. shortReal stores the correctly rounded binary32 value
// when the fast conversion decides it (fastBinary32 in decimal_to_binary32.h;
// a zero keeps its sign). Both return false, leaving the item alone, for the
// general path to decide.
//
// scanShortDecimalBlankEnded is scanShortDecimal for a `rest` whose last
// character is a space (as in a record padded with blanks), where no part of
// a value can run to the end of the text, so the scan never tests for it.
//
// These are defined here, inline, as the reader calls them once per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/numbers/decimal_to_binary32.h"

namespace beamcorr::textio::detail {

// Filled whole by a successful scan; left uninitialised before it, as the
// reader makes one per value.
struct ShortDecimal {
  std::size_t length;  // characters that belong to the value
  std::uint64_t significand;
  int exponent10;
  bool negative;
  bool integerForm;  // neither point nor exponent letter
};

namespace short_decimal {

inline constexpr std::ptrdiff_t kMaxSignificant = 19;  // every 19-digit significand fits 64 bits
inline constexpr int kMaxExponentDigits = 5;

inline unsigned digitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }
inline bool isExponentLetter(char c) {
  // E, D, Q in either case: setting bit 5 folds the capitals onto the small letters.
  const char small = static_cast<char>(c | 0x20);
  return small == 'e' || small == 'd' || small == 'q';
}
inline bool endsValue(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// Accumulates the digits from p on, modulo 2^64; returns where they stop.
// With BlankEnded the text ends in a space, so a run of digits stops before
// its end without looking at it.
template <bool BlankEnded>
const char* digitRun(const char* p, const char* end, std::uint64_t& significand) {
  for (; BlankEnded || p != end; ++p) {
    const unsigned digit = digitValue(*p);
    if (digit >= 10) break;
    significand = significand * 10 + digit;
  }
  return p;
}

// The scan; BlankEnded: the last character of [p, end) is a space, which
// stops every part of a value before the end (so p != end always holds).
// Always inlined: the reader's loop keeps the value in registers.
template <bool BlankEnded>
[[gnu::always_inline]] inline bool scan(const char* const begin, const char* const end, ShortDecimal& value) {
  const auto more = [end](const char* at) { return BlankEnded || at != end; };
  const char* p = begin;
  if (!more(p)) return false;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;

  // The integer digits, then the fraction digits behind a point. The digits
  // accumulate modulo 2^64; the count of significant digits says whether
  // that is exact.
  const char* const start = p;
  std::uint64_t significand = 0;
  p = digitRun<BlankEnded>(p, end, significand);
  const char* point = nullptr;
  if (more(p) && *p == '.') {
    point = p;
    p = digitRun<BlankEnded>(p + 1, end, significand);
  }
  const std::ptrdiff_t digits = (p - start) - (point != nullptr ? 1 : 0);
  if (digits == 0) return false;
  if (digits > kMaxSignificant) {  // leading zeros do not count
    std::ptrdiff_t leadingZeros = 0;
    for (const char* q = start; q != p && (*q == '0' || *q == '.'); ++q) leadingZeros += *q == '0' ? 1 : 0;
    if (digits - leadingZeros > kMaxSignificant) return false;
  }

  int exponent10 = point != nullptr ? -static_cast<int>(p - point - 1) : 0;
  bool integerForm = point == nullptr;
  if (more(p) && *p != ' ') {  // a blank is the usual end
    if (isExponentLetter(*p)) {
      integerForm = false;
      ++p;
      bool negativeExponent = false;
      if (more(p) && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
      const char* const digitsStart = p;
      int exponent = 0;
      for (; more(p) && digitValue(*p) < 10; ++p) {
        if (p - digitsStart == kMaxExponentDigits) return false;
        exponent = exponent * 10 + static_cast<int>(digitValue(*p));
      }
      if (p == digitsStart) return false;
      exponent10 += negativeExponent ? -exponent : exponent;
    }
    if (more(p) && !endsValue(*p)) return false;
  }

  value.length = static_cast<std::size_t>(p - begin);
  value.significand = significand;
  value.exponent10 = exponent10;
  value.negative = negative;
  value.integerForm = integerForm;
  return true;
}

}  // namespace short_decimal

inline bool scanShortDecimal(std::string_view rest, ShortDecimal& value) {
  return short_decimal::scan<false>(rest.data(), rest.data() + rest.size(), value);
}

// The same for a `rest` whose last character is a space (a record padded
// with blanks): the scan never needs to test for the end of the text.
inline bool scanShortDecimalBlankEnded(std::string_view rest, ShortDecimal& value) {
  return short_decimal::scan<true>(rest.data(), rest.data() + rest.size(), value);
}

inline bool shortInteger(const ShortDecimal& value, std::int32_t& item) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;  // magnitude of the most negative
  if (!value.integerForm || value.significand > (value.negative ? kLimit : kLimit - 1)) return false;
  const auto magnitude = static_cast<std::int64_t>(value.significand);
  item = static_cast<std::int32_t>(value.negative ? -magnitude : magnitude);
  return true;
}

inline bool shortReal(const ShortDecimal& value, float& item) {
  float magnitude = 0.0f;
  if (value.significand != 0 && !fastBinary32(value.significand, value.exponent10, magnitude)) return false;
  item = value.negative ? -magnitude : magnitude;
  return true;
}

}  // namespace beamcorr::textio::detail
