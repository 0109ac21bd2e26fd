// SPDX-License-Identifier: MIT
// free_format_number.cpp - implements detail/free_format_number.h: the exact
// stage of the conversions: long digit strings and real-form values for
// integer items; the exact conversion, the special and the malformed forms
// for real items.
#include "textio/statements/detail/free_format_number.h"

#include <bit>
#include <limits>
#include <string_view>

#include "textio/messages/io_messages.h"
#include "textio/text/ascii_case.h"

namespace beamcorr::textio::detail {
namespace {

// The number of a well-formed, non-special token, taken apart for the exact conversion.
DecimalParts partsOf(const NumberToken& token, const char* text) {
  // Offsets in the token count from its first character, sign included, so the integer digits run
  // from just after the sign to integerEnd: for "-12.5E3" integerEnd is 3, integerDigits is "12",
  // fractionDigits is "5", and exponent10 is 2 as continueNumber leaves it.
  DecimalParts parts;
  const std::size_t digits = isSign(*text) ? 1 : 0;
  parts.integerDigits = std::string_view(text + digits, token.integerEnd - digits);
  // The fraction starts one past the point that integerEnd marks; without a point integerEnd
  // equals mantissaEnd and fractionDigits stays empty.
  if (token.integerEnd < token.mantissaEnd)
    parts.fractionDigits = std::string_view(text + token.integerEnd + 1, token.mantissaEnd - token.integerEnd - 1);
  parts.exponent = token.exponent10;
  parts.negative = token.negative;
  return parts;
}

// A text shorter than word never matches; otherwise only its first word.size() characters go to
// equalsUpperWord.
bool startsUpper(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && equalsUpperWord(text.substr(0, word.size()), word);
}

// The special-form words.
constexpr std::string_view kInf = "INF";
constexpr std::string_view kInfinity = "INFINITY";
constexpr std::string_view kNaN = "NAN";

int convertSpecial(std::string_view text, float& item) {
  char sign = 0;
  std::string_view body = text;
  if (!body.empty() && isSign(body[0])) {
    sign = body[0];
    body.remove_prefix(1);
  }
  const float infinity = sign == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (equalsUpperWord(body, kInf) || equalsUpperWord(body, kInfinity)) {
    item = infinity;
    return 0;
  }
  // Only an explicit '+' selects kPositiveNaNBits, so an unsigned NAN takes kNegativeNaNBits; the
  // item holds the NaN even when the tail below is refused.
  if (startsUpper(body, kNaN)) {
    item = std::bit_cast<float>(sign == '+' ? kPositiveNaNBits : kNegativeNaNBits);
    const std::string_view tail = body.substr(kNaN.size());
    if (tail.empty()) return 0;
    // A tail is accepted only as a parenthesised run of letters, digits and underscores:
    // "NAN(q_1)" and "NAN()" give 0, while "NANQ" or "NAN(" give kConversionError.
    if (tail.size() < 2 || tail.front() != '(' || tail.back() != ')') return kConversionError;
    for (char c : tail.substr(1, tail.size() - 2)) {
      const bool word = isDigit(c) || c == '_' || (upperAscii(c) >= 'A' && upperAscii(c) <= 'Z');
      if (!word) return kConversionError;
    }
    return 0;
  }
  // A refused form still sets the item: infinity when it starts with INFINITY, or with INF not
  // followed by I ("INFX"); zero otherwise ("INFI", "IN").
  const bool infinityPrefix = startsUpper(body, kInfinity) ||
                              (startsUpper(body, kInf) && (body.size() == kInf.size() || upperAscii(body[3]) != 'I'));
  item = infinityPrefix ? infinity : 0.0f;
  return kConversionError;
}

}  // namespace

int convertIntegerExactly(const NumberToken token, const char* text, std::int32_t& item) {
  // The positive bound is one less than kInt32Limit, so only a negative token may reach the full
  // limit as its magnitude.
  if (token.kind == NumberToken::Kind::integer && isDigitsOnly(token)) {
    const std::uint64_t magnitude = integerMagnitude(token, text);
    if (magnitude <= kInt32Limit - (token.negative ? 0 : 1)) {
      const auto value = static_cast<std::int64_t>(magnitude);
      item = static_cast<std::int32_t>(token.negative ? -value : value);
      return 0;
    }
  } else if (token.kind == NumberToken::Kind::real && !token.malformed) {
    const double value = toBinary64(partsOf(token, text)).value;
    // Truncation lies in range exactly when -2^31 - 1 < value < 2^31.
    constexpr auto kLimit = static_cast<double>(kInt32Limit);
    // Example: 2147483647.9 passes and truncates to 2147483647; -2147483648.9 lies above -2^31 - 1
    // and truncates toward zero to -2147483648.
    if (value > -(kLimit + 1.0) && value < kLimit) {
      item = static_cast<std::int32_t>(value);
      return 0;
    }
  }
  item = 0;
  return kConversionError;
}

int convertRealExactly(const NumberToken token, const char* text, float& item) {
  if (token.kind == NumberToken::Kind::special) return convertSpecial(std::string_view(text, token.length), item);
  if (token.malformed) {
    item = 0.0f;
    return kConversionError;
  }
  // On overflow the item still receives the converted value, and the error is returned along with
  // it.
  const Conversion<float> result = toBinary32(partsOf(token, text));
  item = result.value;
  return result.overflow ? kConversionError : 0;
}

}  // namespace beamcorr::textio::detail
