// SPDX-License-Identifier: MIT
// free_format_number.cpp - scanning rules and conversions of free-format numbers.
//
// The value is read where it stands in the record; only the conversion of a
// real copies its digits (into a stack buffer, decimal_to_binary32.cpp).
#include "textio/statements/detail/free_format_number.h"

#include <bit>
#include <limits>

#include "textio/messages/io_messages.h"
#include "textio/numbers/decimal_to_binary32.h"

namespace beamcorr::textio::detail {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Ends a special form.
bool endsSpecial(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')'; }
// Ends an ordinary numeric value.
bool endsNumber(char c) { return endsSpecial(c) || c == '*'; }

NumberToken scanSpecial(std::string_view rest) {
  NumberToken token;
  token.special = true;
  token.integerForm = true;
  bool seenN = false;
  std::size_t i = 0;
  while (i < rest.size() && !endsSpecial(rest[i])) {
    const char c = rest[i];
    if (c == 'N' || c == 'n') seenN = true;
    if (c == '.' || isExponentLetter(c)) token.integerForm = false;
    if (c == '(' && seenN) {
      const std::size_t close = rest.find(')', i + 1);
      if (close == std::string_view::npos) {
        i = rest.size();
        break;
      }
      i = close + 1;
      continue;
    }
    ++i;
  }
  token.length = i;
  return token;
}

bool equalsUpper(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (upper(text[i]) != word[i]) return false;
  return true;
}
bool startsUpper(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && equalsUpper(text.substr(0, word.size()), word);
}

// Decimal exponent digits, clamped (the clamp already decides the result).
std::int64_t exponentValue(std::string_view digits) {
  std::int64_t value = 0;
  for (char d : digits) {
    value = value * 10 + (d - '0');
    if (value > kDecimalExponentLimit) return kDecimalExponentLimit;
  }
  return value;
}

std::size_t digitRun(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// The real grammar: [sign] digits [. digits] [exponent], where the exponent is
// a letter with an optional signed digit string, or a sign and digits.
bool parseReal(std::string_view text, DecimalParts& parts) {
  std::size_t i = 0;
  if (i < text.size() && isSign(text[i])) parts.negative = text[i++] == '-';
  std::size_t end = digitRun(text, i);
  parts.integerDigits = text.substr(i, end - i);
  i = end;
  if (i < text.size() && text[i] == '.') {
    end = digitRun(text, ++i);
    parts.fractionDigits = text.substr(i, end - i);
    i = end;
  }
  if (parts.integerDigits.empty() && parts.fractionDigits.empty()) return false;
  if (i == text.size()) return true;
  if (isExponentLetter(text[i])) {
    if (++i == text.size()) return true;
    if (!isSign(text[i]) && !isDigit(text[i])) return false;
  } else if (!isSign(text[i])) {
    return false;
  }
  bool negativeExponent = false;
  if (isSign(text[i])) negativeExponent = text[i++] == '-';
  end = digitRun(text, i);
  if (end == i || end != text.size()) return false;
  const std::int64_t magnitude = exponentValue(text.substr(i, end - i));
  parts.exponent = negativeExponent ? -magnitude : magnitude;
  return true;
}

float nanWithSign(char sign) { return std::bit_cast<float>(sign == '+' ? kPositiveNaNBits : kNegativeNaNBits); }

int convertSpecial(std::string_view text, float& item) {
  char sign = 0;
  std::string_view body = text;
  if (!body.empty() && isSign(body[0])) {
    sign = body[0];
    body.remove_prefix(1);
  }
  const float infinity = sign == '-' ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  if (equalsUpper(body, "INF") || equalsUpper(body, "INFINITY")) {
    item = infinity;
    return 0;
  }
  if (startsUpper(body, "NAN")) {
    item = nanWithSign(sign);
    std::string_view tail = body.substr(3);
    if (tail.empty()) return 0;
    if (tail.size() < 2 || tail.front() != '(' || tail.back() != ')') return kConversionError;
    for (char c : tail.substr(1, tail.size() - 2)) {
      const bool word = isDigit(c) || c == '_' || (upper(c) >= 'A' && upper(c) <= 'Z');
      if (!word) return kConversionError;
    }
    return 0;
  }
  const bool infinityPrefix =
      startsUpper(body, "INFINITY") || (startsUpper(body, "INF") && (body.size() == 3 || upper(body[3]) != 'I'));
  item = infinityPrefix ? infinity : 0.0f;
  return kConversionError;
}

}  // namespace

NumberToken scanNumber(std::string_view rest) {
  const std::size_t lead = (!rest.empty() && isSign(rest[0])) ? 1 : 0;
  if (lead < rest.size()) {
    const char c = upper(rest[lead]);
    if (c == 'I' || c == 'N') return scanSpecial(rest);
  }
  NumberToken token;
  bool point = false, exponent = false, afterSign = false, digitSinceSign = false;
  std::size_t i = 0;
  for (; i < rest.size() && !endsNumber(rest[i]); ++i) {
    const char c = rest[i];
    if (isDigit(c)) {
      digitSinceSign = true;
      afterSign = false;
    } else if (isSign(c)) {
      if (afterSign) token.error = kSyntaxError;
      afterSign = true;
      digitSinceSign = false;
    } else if (c == '.') {
      if (point) token.error = kSyntaxError;
      point = true;
      afterSign = false;
    } else if (isExponentLetter(c)) {
      if (exponent || !digitSinceSign) token.error = kSyntaxError;
      exponent = true;
      afterSign = false;
    } else {
      token.error = kSyntaxError;
    }
    if (token.error) break;
  }
  if (!token.error && !digitSinceSign) token.error = kSyntaxError;
  token.length = i;
  token.integerForm = !point && !exponent;
  return token;
}

int convertInteger(std::string_view text, const NumberToken& token, std::int32_t& item) {
  if (token.special) {
    item = 0;
    return kConversionError;
  }
  if (token.integerForm) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && isSign(text[i])) negative = text[i++] == '-';
    if (i == text.size()) {
      item = 0;
      return kConversionError;
    }
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // magnitude of the most negative
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      if (!isDigit(text[i])) {
        item = 0;
        return kConversionError;
      }
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude > kLimit) magnitude = kLimit + 1;  // saturate, still out of range
    }
    if (magnitude > (negative ? kLimit : kLimit - 1)) {
      item = 0;
      return kConversionError;
    }
    item = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return 0;
  }
  DecimalParts parts;
  if (!parseReal(text, parts)) {
    item = 0;
    return kConversionError;
  }
  const double value = toBinary64(parts).value;
  // Truncation lies in range exactly when -2^31 - 1 < value < 2^31.
  if (!(value > -2147483649.0 && value < 2147483648.0)) {
    item = 0;
    return kConversionError;
  }
  item = static_cast<std::int32_t>(value);
  return 0;
}

int convertReal(std::string_view text, const NumberToken& token, float& item) {
  if (token.special) return convertSpecial(text, item);
  DecimalParts parts;
  if (!parseReal(text, parts)) {
    item = 0.0f;
    return kConversionError;
  }
  const Conversion<float> result = toBinary32(parts);
  item = result.value;
  return result.overflow ? kConversionError : 0;
}

}  // namespace beamcorr::textio::detail
