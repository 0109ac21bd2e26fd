// SPDX-License-Identifier: MIT
// free_format_number.h - conversion of a scanned free-format number to its item.
//
// convertInteger and convertReal take a token of number_token.h (error 0, no
// asterisk after it) and the value's text (the token's first character),
// store the item and return 0 or kConversionError (64); on 64 the item is set
// as the reader's failure rules say.
//
// Integer items: a value of integer form that is a sign and digits alone is
// taken when it lies in -2147483648 to 2147483647; a real-form value is
// converted to binary64 and truncated toward zero, and taken when that lies in
// the same range. Anything else (out of range, a sign exponent, malformed,
// special) is 64 with the item set to 0.
//
// Real items: correctly rounded to binary32, ties to even, subnormals
// produced, a zero keeps its sign; a value at or above the overflow limit
// stores +-Infinity and gives 64. Special forms: INF and INFINITY in either
// case give +-Infinity; NAN, optionally followed by a parenthesised string of
// letters, digits and underscores, gives the NaN 7FC00000 with a plus sign and
// FFC00000 otherwise. A malformed value gives 64 and +0.0; a special one that
// fits none of these gives 64 and +-Infinity when its text starts with
// INFINITY, or with INF not followed by I, the NaN when it starts with NAN,
// +0.0 otherwise.
//
// Two stages: the fast one inline (the token's exact significand stored as
// the integer, or through fastBinary32), the exact one out of line, from the
// token's digits in the text (toBinary32, toBinary64).
#pragma once

#include <cstdint>

#include "textio/numbers/decimal_to_binary32.h"
#include "textio/statements/detail/number_token.h"

namespace beamcorr::textio::detail {

inline constexpr std::uint32_t kPositiveNaNBits = 0x7FC00000u;
inline constexpr std::uint32_t kNegativeNaNBits = 0xFFC00000u;

// The magnitude of the most negative 32-bit integer; the largest is one less.
inline constexpr std::uint64_t kInt32Limit = std::uint64_t{1} << 31;

// A sign and digits alone.
inline bool isDigitsOnly(const NumberToken& token) {
  return token.kind == NumberToken::Kind::integer && token.mantissaEnd == token.length;
}

// The magnitude of a value of digits alone, capped at kInt32Limit + 1.
inline std::uint64_t integerMagnitude(const NumberToken& token, const char* text) {
  if (token.exact) return token.significand;
  std::uint64_t magnitude = 0;
  cappedDigits(text + (isSign(*text) ? 1 : 0), text + token.mantissaEnd, kInt32Limit, magnitude);
  return magnitude;
}

// The exact stage. The token is taken by value, so that the fast stage's
// token never needs an address.
int convertIntegerExactly(NumberToken token, const char* text, std::int32_t& item);
int convertRealExactly(NumberToken token, const char* text, float& item);

// The fast stage: stores the item and returns true when it decides.
inline bool convertFast(const NumberToken& token, std::int32_t& item) {
  if (!token.exact || !isDigitsOnly(token) || token.significand > kInt32Limit - (token.negative ? 0 : 1)) return false;
  const auto magnitude = static_cast<std::int64_t>(token.significand);
  item = static_cast<std::int32_t>(token.negative ? -magnitude : magnitude);
  return true;
}
inline bool convertFast(const NumberToken& token, float& item) {
  float magnitude = 0.0f;
  if (!token.exact || (token.significand != 0 && !fastBinary32(token.significand, token.exponent10, magnitude)))
    return false;
  item = token.negative ? -magnitude : magnitude;
  return true;
}

// Both stages.
inline int convertInteger(const NumberToken& token, const char* text, std::int32_t& item) {
  return convertFast(token, item) ? 0 : convertIntegerExactly(token, text, item);
}
inline int convertReal(const NumberToken& token, const char* text, float& item) {
  return convertFast(token, item) ? 0 : convertRealExactly(token, text, item);
}

}  // namespace beamcorr::textio::detail
