// SPDX-License-Identifier: MIT
// short_decimal.cpp - one pass over a short decimal value and its conversions.
#include "textio/short_decimal.h"

#include <cstddef>

#include "textio/decimal_to_binary32.h"

namespace beamcorr::textio::detail {
namespace {

constexpr int kMaxSignificant = 19;  // every 19-digit significand fits 64 bits
constexpr int kMaxExponentDigits = 5;

// The subtraction wraps through unsigned char, so every non-digit gives 10 or more and one
// comparison suffices.
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}
bool endsValue(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

}  // namespace

bool scanShortDecimal(std::string_view rest, ShortDecimal& value) {
  const char* p = rest.data();
  const char* const end = p + rest.size();
  // Only '-' sets the sign; a '+' is skipped without effect.
  const bool negative = p != end && *p == '-';
  if (p != end && isSign(*p)) ++p;

  // Digits and at most one point in one loop. The digits accumulate modulo
  // 2^64; the count of significant digits says whether that is exact.
  const char* const start = p;
  const char* point = nullptr;
  std::uint64_t significand = 0;
  // Digits and the first point are taken; a second point ends the loop, and "1.2.3" is later
  // refused because '.' cannot end a value.
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit < 10) {
      significand = significand * 10 + digit;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      break;
    }
  }
  // The point is not a digit, so "." or "-" alone gives 0 and is refused.
  const std::ptrdiff_t digits = (p - start) - (point != nullptr ? 1 : 0);
  if (digits == 0) return false;
  if (digits > kMaxSignificant) {  // leading zeros do not count
    std::ptrdiff_t leadingZeros = 0;
    // Zeros before the first nonzero digit are counted, with the point skipped. For example, "000"
    // followed by 19 nonzero digits gives 22 digits minus 3 zeros, which is 19 and is accepted;
    // those zeros leave the significand at 0 and so lose nothing.
    for (const char* q = start; q != p && (*q == '0' || *q == '.'); ++q) leadingZeros += *q == '0' ? 1 : 0;
    if (digits - leadingZeros > kMaxSignificant) return false;
  }
  // The exponent is minus the count of fraction digits: "12.345" has its point at 2 and p at 6,
  // giving -3 with a significand of 12345.
  int exponent10 = point != nullptr ? -static_cast<int>(p - point - 1) : 0;
  bool integerForm = point == nullptr;

  if (p != end && *p != ' ' && isExponentLetter(*p)) {  // a blank is the usual end
    integerForm = false;
    ++p;
    bool negativeExponent = false;
    if (p != end && isSign(*p)) negativeExponent = *p++ == '-';
    const char* const digitsStart = p;
    int exponent = 0;
    for (; p != end && isDigit(*p); ++p) {
      // The test comes before the digit is added, so a sixth digit refuses the value and the
      // exponent stays at most 99999.
      if (p - digitsStart == kMaxExponentDigits) return false;
      exponent = exponent * 10 + (*p - '0');
    }
    // A letter with no digits after it, as in "1E" or "1E+", is refused.
    if (p == digitsStart) return false;
    exponent10 += negativeExponent ? -exponent : exponent;
  }
  // The value must stop at a blank, tab, comma, slash or the end of rest.
  if (p != end && *p != ' ' && !endsValue(*p)) return false;

  value.length = static_cast<std::size_t>(p - rest.data());
  value.significand = significand;
  value.exponent10 = exponent10;
  value.negative = negative;
  value.integerForm = integerForm;
  return true;
}

bool shortInteger(const ShortDecimal& value, std::int32_t& item) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 31;  // magnitude of the most negative
  // A negative value may reach 2147483648 and a positive one 2147483647; the negation is done in
  // 64 bits before narrowing.
  if (!value.integerForm || value.significand > (value.negative ? kLimit : kLimit - 1)) return false;
  const auto magnitude = static_cast<std::int64_t>(value.significand);
  item = static_cast<std::int32_t>(value.negative ? -magnitude : magnitude);
  return true;
}

bool shortReal(const ShortDecimal& value, float& item) {
  float magnitude = 0.0f;
  // A zero significand skips the conversion, and the negation below turns "-0" into -0.0f; when
  // fastBinary32 returns false, item is left unchanged.
  if (value.significand != 0 && !fastBinary32(value.significand, value.exponent10, magnitude)) return false;
  item = value.negative ? -magnitude : magnitude;
  return true;
}

}  // namespace beamcorr::textio::detail
