// SPDX-License-Identifier: MIT
// number_token.h - the scanner of free-format numeric values.
//
// scanNumber reads the numeric value at the start of [begin, end) once, left
// to right (begin != end), and yields one NumberToken. Every path of the
// reader takes its numeric values, and the counts of its repeat counts r*,
// from this scanner; conversion (free_format_number.h) works on the token and
// the value's text.
//
// Extent. A value ends before the first space, tab, comma, slash, closing
// parenthesis or asterisk, or at `end`; it never reaches into another record.
// A special form (first character, or second after a sign, I or N in either
// case) ends only at a space, tab, comma, slash, closing parenthesis or
// `end`, and after an N an opening parenthesis and everything up to the next
// closing parenthesis belong to it.
//
// Scanning rules (error kSyntaxError, 59): allowed are digits, signs, one
// point and one exponent letter (E, D, Q in either case); any other character
// (CR included) is an error; no sign directly after a sign; an exponent
// letter needs a digit between it and the last sign before it (or the
// start); a digit must follow the last sign, so a lone sign or point, "1.5E+"
// and "1.5-" are errors.
//
// The real grammar: [sign] mantissa [exponent], the mantissa digits with at
// most one point and at least one digit, the exponent a letter with an
// optional signed digit string (nothing after the letter stands for 0) or a
// sign and digits ("25-1"). A value that keeps the scanning rules but not this
// grammar ("1+2.5", "1E5+3", ".+5") is malformed.
//
// How: the common shape, [sign] digits [. digits] of at most 15 digits
// (kCommonDigits) ended by a space, tab or comma or by `end`, is read inline with the token in
// registers. Each run of digits is read to its end, and the count of digits
// is checked once, after the mantissa; in a record that ends in a space no part
// of a value tests for the record's end at all. Anything else (exponents,
// other terminators, long mantissas, specials, errors) falls to
// continueNumber, the colder rest of the same scan, which carries on from
// where it stands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/hints/compiler_hints.h"

namespace beamcorr::textio::detail {

struct NumberToken {
  enum class Kind : std::uint8_t { integer, real, special };  // integer: neither point nor exponent letter
  std::uint32_t length;                                       // characters that belong to the value
  std::uint32_t integerEnd;   // offset after the mantissa's integer digits (the point, if any)
  std::uint32_t mantissaEnd;  // offset after the mantissa (its point and fraction digits)
  std::uint8_t error;         // 0, or kSyntaxError when a scanning rule is broken
  Kind kind;
  bool negative;              // a leading minus
  bool malformed;             // keeps the scanning rules but not the real grammar
  bool exact;                 // well formed, not special, and significand * 10^exponent10 is its value
  bool atAsterisk;            // the scan stopped at an asterisk (a repeat count, or an error)
  std::uint64_t significand;  // the mantissa's digits without the point, when exact
  std::int64_t exponent10;    // the written exponent (clamped) less the count of fraction digits
};

// The largest count of digits whose value always fits 64 bits.
inline constexpr std::ptrdiff_t kExactDigits = 19;

// The most digits of a value of the common shape: its significand is then
// below 10^15 < 2^53, exact in binary64, so the fast conversion needs no test
// of its size. A longer mantissa (up to kExactDigits) is handed to
// continueNumber, which gives it the same token.
inline constexpr std::ptrdiff_t kCommonDigits = 15;
inline constexpr std::uint64_t kCommonLimit = 1000000000000000;  // 10^kCommonDigits
static_assert(kCommonLimit - 1 < std::uint64_t{1} << 53);

inline unsigned digitValue(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }
inline bool isDigit(char c) { return digitValue(c) < 10; }
inline bool isSign(char c) { return c == '+' || c == '-'; }
// The characters that end a value of the common shape (besides `end`).
inline bool endsCommon(char c) {
  constexpr std::uint64_t kEnds = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') | (std::uint64_t{1} << ',');
  const auto u = static_cast<unsigned char>(c);
  return u < 64 && ((kEnds >> u) & 1) != 0;
}
// Setting bit 5 maps each capital letter onto its small letter and no other
// byte onto a small letter.
inline char folded(char c) { return static_cast<char>(c | 0x20); }
inline bool isExponentLetter(char c) { return folded(c) == 'e' || folded(c) == 'd' || folded(c) == 'q'; }

// The digit loop: accumulates the digits from p on (modulo 2^64) while p !=
// stop; returns where they stop. Unbounded: a character that is no digit is
// known to stand at stop or before it, so the loop does not test for it.
// The digit value of the character that stopped the loop is left in
// `stopped` (when one did).
template <bool Unbounded = false>
BEAMCORR_ALWAYS_INLINE inline const char* digitRun(const char* p, const char* const stop, std::uint64_t& value,
                                                   unsigned& stopped) {
  for (; Unbounded || p != stop; ++p) {
    const unsigned digit = digitValue(*p);
    stopped = digit;
    if (digit >= 10) break;
    value = value * 10 + digit;
  }
  return p;
}
template <bool Unbounded = false>
BEAMCORR_ALWAYS_INLINE inline const char* digitRun(const char* p, const char* const stop, std::uint64_t& value) {
  unsigned stopped = 0;
  return digitRun<Unbounded>(p, stop, value, stopped);
}

// p + room, or end when that is nearer: where a run of digits may stop.
BEAMCORR_ALWAYS_INLINE inline const char* digitBound(const char* p, const char* end, std::ptrdiff_t room) {
  return end - p > room ? p + room : end;
}

// The run of digits from p on, its value capped at cap + 1 (cap < 2^32): read
// in pieces of nine digits, so the value never leaves 64 bits.
inline const char* cappedDigits(const char* p, const char* const end, std::uint64_t cap, std::uint64_t& value) {
  value = 0;
  for (;;) {
    const char* const stop = digitBound(p, end, 9);
    const char* const q = digitRun(p, stop, value);
    if (value > cap) value = cap + 1;
    if (q != stop || q == end) return q;
    p = q;
  }
}

// What a scan may rely on to find where a value ends:
//   none: nothing; every run of digits tests for `end`.
//   blankBefore: the last character before `end` is a space, as in a record
//     padded with blanks. A space ends every part of a value, so no part
//     tests for `end`, and a value of the common shape ends at a space.
//   spaceBehind: a space stands at `end`, behind the last character, as
//     behind a ChannelRecord (record_channel.h). No part of a value tests
//     for `end` either, and a value may end at `end`.
enum class Guard : std::uint8_t { none, blankBefore, spaceBehind };

// The scan beyond the common shape, from p on: [begin, p) holds an optional
// sign, the integer digits up to integerEnd, and when point is not null a
// point there and fraction digits; their value is in significand when exact
// (at most 19 digits).
NumberToken continueNumber(const char* begin, const char* end, const char* p, const char* integerEnd, const char* point,
                           std::uint64_t significand, bool exact);

// Scans the value at begin. A value of the common shape is handed to
// `common` as a token of its own, which stays in registers when everything is
// inlined, and true is returned; any other value is scanned on by
// continueNumber into `other`, and false is returned. `guard` says what the
// scan may rely on (Guard above).
template <Guard guard = Guard::none, typename Common>
BEAMCORR_ALWAYS_INLINE inline bool scanNumber(const char* const begin, const char* const end, Common&& common,
                                              NumberToken& other) {
  const bool negative = *begin == '-';
  const char* const digits = begin + ((negative || *begin == '+') ? 1 : 0);
  std::uint64_t significand = 0;
  // Guarded, a character that is no digit and no point stands before `end`
  // or at it.
  constexpr bool kGuarded = guard != Guard::none;
  unsigned stop = 0;
  const char* p = digitRun<kGuarded>(digits, end, significand, stop);
  const char* const integerEnd = p;
  const char* point = nullptr;
  // The character that stopped a run is compared by its digit value, which
  // the digit loop already holds (kept in `stop` when guarded: the compiler
  // would otherwise keep a copy of each character for the comparisons).
  if ((kGuarded || p != end) && (kGuarded ? stop : digitValue(*p)) == digitValue('.')) {
    point = p;
    p = digitRun<kGuarded>(p + 1, end, significand, stop);
  }
  const std::ptrdiff_t fraction = point != nullptr ? p - point - 1 : 0;
  const std::ptrdiff_t count = (integerEnd - digits) + fraction;
  // No digit at all wraps count - 1 around, so one test keeps 1 to kCommonDigits.
  // A space, the usual end, is told by the digit value the loop holds.
  if (((kGuarded || p != end) && (kGuarded ? stop : digitValue(*p)) != digitValue(' ') && !endsCommon(*p)) ||
      static_cast<std::size_t>(count - 1) >= static_cast<std::size_t>(kCommonDigits)) {
    other = continueNumber(begin, end, p, integerEnd, point, significand, count <= kExactDigits);
    return false;
  }
  // A value of the common shape has 1 to kCommonDigits digits: said here so
  // that the fast conversion needs no test of its exponent's range nor of
  // its significand's size; and its length fits the token.
  if (fraction < 0 || fraction > kCommonDigits || significand >= kCommonLimit || p - begin > std::ptrdiff_t{UINT32_MAX})
    __builtin_unreachable();
  const auto length = static_cast<std::uint32_t>(p - begin);
  NumberToken token;
  token.length = length;
  token.integerEnd = static_cast<std::uint32_t>(integerEnd - begin);
  token.mantissaEnd = length;
  token.error = 0;
  token.kind = point != nullptr ? NumberToken::Kind::real : NumberToken::Kind::integer;
  token.negative = negative;
  token.malformed = false;
  token.exact = true;
  token.atAsterisk = false;
  token.significand = significand;
  token.exponent10 = -fraction;
  common(static_cast<const NumberToken&>(token));
  return true;
}

// The token of the value at begin, whatever its shape.
inline NumberToken scanNumber(const char* const begin, const char* const end) {
  NumberToken token;
  scanNumber(
      begin, end, [&token](const NumberToken& common) { token = common; }, token);
  return token;
}

}  // namespace beamcorr::textio::detail
