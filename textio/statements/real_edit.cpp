// SPDX-License-Identifier: MIT
// The real field edits Fw.d and Gw.d. Both start from the bit pattern of the
// binary32 item and take every digit from one exact rounding: a single scaled
// integer (scaled_decimal.h) where it fits, which covers every Fw.4 field
// that is not asterisks and Gw.6 for magnitudes from about 1e-13 to 9e18,
// and ExactDecimal otherwise. No floating-point arithmetic, so they give the
// same text under any floating-point mode.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/numbers/exact_decimal.h"
#include "textio/numbers/field_digits.h"
#include "textio/numbers/scaled_decimal.h"
#include "textio/statements/detail/real_edit_common.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::textio {
namespace {

using detail::blanksBetween;
using detail::digitCount;
using detail::digitsBefore;
using detail::ExactDecimal;

constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kExponentMask = 0x7f800000u;
constexpr std::uint32_t kMantissaMask = 0x007fffffu;

void fill(char* out, int count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// Right-justifies text in a field of width columns; asterisks when it does not fit.
void rightJustify(std::string_view text, int width, char* out) {
  const int length = static_cast<int>(text.size());
  if (length > width) {
    fill(out, width, '*');
    return;
  }
  fill(out, width - length, ' ');
  std::memcpy(out + (width - length), text.data(), text.size());
}

// NaN and the infinities, in every real field.
void writeSpecialValue(std::uint32_t bits, int width, char* out) {
  std::string_view text;
  if ((bits & kMantissaMask) != 0) {
    text = "NaN";
  } else if ((bits & kSignBit) == 0) {
    text = width >= 8 ? "Infinity" : "Inf";
  } else {
    text = width >= 9 ? "-Infinity" : "-Inf";
  }
  rightJustify(text, width, out);
}

bool isSpecial(std::uint32_t bits) { return (bits & kExponentMask) == kExponentMask; }

// Writes the decimal digits of v, without leading zeros ("0" for zero);
// returns their count (at most 20).
int integerDigits(std::uint64_t v, char* out) {
  const int count = digitCount(v);
  digitsBefore(v, 1, out + count);
  return count;
}

// The digits of round(|x| * 10^places) for the value with these bits (sign
// ignored), most significant first, without leading zeros ("0" for zero);
// returns their count. out has room for ExactDecimal::kMaxDigits.
int roundedDigits(std::uint32_t bits, int places, char* out) {
  if (std::uint64_t scaled; detail::roundScaled(bits, places, scaled)) return integerDigits(scaled, out);
  return ExactDecimal(bits).roundedDigits(places, out);
}

// The fixed-point text of scaled / 10^places, where scaled is a magnitude
// already rounded to `places` decimals (at most 19), with the sign,
// right-justified in width columns; asterisks when it does not fit. The
// fraction's digits go to the field's right end, then the point, then the
// integer digits ("0" when the integer part is zero).
void writeScaledFixed(std::uint64_t scaled, bool negative, int width, int places, char* out) {
  const std::uint64_t unit = detail::kPowersOfTen[places];
  const std::uint64_t integer = scaled / unit;
  if ((negative ? 1 : 0) + digitCount(integer) + 1 + places > width) {
    fill(out, width, '*');
    return;
  }
  char* p = out + width;
  if (places > 0) p = digitsBefore(scaled - integer * unit, places, p);
  *--p = '.';
  p = digitsBefore(integer, 1, p);
  if (negative) *--p = '-';
  blanksBetween(out, p);
}

// The fixed-point text of the magnitude with these bits and the given sign:
// from one scaled integer when it fits, else from the exact digits.
void writeFixedText(std::uint32_t bits, bool negative, int width, int digits, char* out) {
  digits = std::clamp(digits, 0, ExactDecimal::kMaxPlaces);
  if (std::uint64_t scaled; detail::roundScaled(bits, digits, scaled)) {
    writeScaledFixed(scaled, negative, width, digits, out);
    return;
  }
  char rounded[ExactDecimal::kMaxDigits];
  const int count = ExactDecimal(bits).roundedDigits(digits, rounded);
  const int integerCount = count > digits ? count - digits : 0;
  const int length = (negative ? 1 : 0) + std::max(integerCount, 1) + 1 + digits;
  if (length > width) {
    fill(out, width, '*');
    return;
  }
  char* p = out;
  fill(p, width - length, ' ');
  p += width - length;
  if (negative) *p++ = '-';
  if (integerCount == 0) {
    *p++ = '0';
  } else {
    std::memcpy(p, rounded, static_cast<std::size_t>(integerCount));
    p += integerCount;
  }
  *p++ = '.';
  const int fractionShown = count - integerCount;  // the rounded digits after the point
  fill(p, digits - fractionShown, '0');
  p += digits - fractionShown;
  std::memcpy(p, rounded + integerCount, static_cast<std::size_t>(fractionShown));
}

// The decade s of the fixed branch of Gw.d under scale factor 1, or -1 for the
// exponent branch. The choice looks at |x| rounded to d + 3 places: as one
// integer where it fits (decadeOfScaled, real_edit_common.h), else the same
// tests on its digit string.
int generalDecade(std::uint32_t bits, int digits) {
  const int places = digits + 3;
  if (std::uint64_t n; digits <= 8 && detail::roundScaled(bits, places, n)) {
    return n == 0 ? -1 : detail::decadeOfScaled(n, digits);
  }
  char s[ExactDecimal::kMaxDigits];
  const int count = roundedDigits(bits, places, s);
  if (count == 1 && s[0] == '0') return -1;
  const int m = count - places;  // position of the first nonzero digit
  if (m < -1 || m > digits) return -1;
  // Here s holds at least digits + 2 digits.
  const bool allNines = std::all_of(s, s + digits, [](char c) { return c == '9'; });
  if (allNines && s[digits] >= '5') return m == digits ? -1 : m + 1;
  const bool oneThenZeros = s[0] == '1' && std::all_of(s + 1, s + digits + 1, [](char c) { return c == '0'; });
  if (oneThenZeros && s[digits + 1] <= '4') return m - 1;
  return m;
}

// "-D.ddddddE+xx" from the leading digit, the rest and the exponent,
// right-justified in width columns.
void writeExponentText(std::string_view lead, std::string_view rest, int exponent, bool negative, int width,
                       char* out) {
  char text[ExactDecimal::kMaxDigits + 8];
  char* p = text;
  if (negative) *p++ = '-';
  std::memcpy(p, lead.data(), lead.size());
  p += lead.size();
  *p++ = '.';
  std::memcpy(p, rest.data(), rest.size());
  p += rest.size();
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitudeOfExponent = exponent < 0 ? -exponent : exponent;  // 45 at most
  *p++ = static_cast<char>('0' + magnitudeOfExponent / 10);
  *p++ = static_cast<char>('0' + magnitudeOfExponent % 10);
  rightJustify(std::string_view(text, static_cast<std::size_t>(p - text)), width, out);
}

// The exponent branch from one scaled integer r = round(|x| * 10^(d - E)),
// 10^d <= r <= 10^(d+1); false when such an integer is not at hand.
bool writeScaledExponentForm(std::uint32_t bits, bool negative, int width, int digits, char* out) {
  if (digits > 18) return false;
  int exponent = detail::decimalOrderBelow(detail::binaryOrder(bits));
  const std::uint64_t top = detail::kPowersOfTen[digits + 1];
  std::uint64_t r;
  if (!detail::roundScaled(bits, digits - exponent, r)) return false;
  if (r >= top) {
    ++exponent;
    if (!detail::roundScaled(bits, digits - exponent, r)) return false;
    if (r >= top) {  // r = 10^(d+1): the digits read 1 and d zeros
      ++exponent;
      r = top / 10;
    }
  }
  const std::uint64_t unit = detail::kPowersOfTen[digits];
  const auto leadDigit = static_cast<char>('0' + r / unit);
  char rest[20];
  digitsBefore(r % unit, digits, rest + digits);
  writeExponentText(std::string_view(&leadDigit, 1), std::string_view(rest, static_cast<std::size_t>(digits)), exponent,
                    negative, width, out);
  return true;
}

// The exponent branch: d + 1 significant digits, one before the point. The
// decimal exponent E = floor(log10 |x|) is the estimate from the binary
// exponent or one more; rounding to d - E places from the exact value then
// gives d + 2 digits when the estimate was low, or when |x| rounds up to
// 10^(E+1) (9.9999995 -> 10.00000), and either way the exponent moves up one.
// The digits are always one rounding of the exact value: one scaled integer
// where it fits, else the digit string.
void writeExponentForm(std::uint32_t bits, bool negative, int width, int digits, char* out) {
  if (writeScaledExponentForm(bits, negative, width, digits, out)) return;
  int exponent = detail::decimalOrderBelow(detail::binaryOrder(bits));
  char rounded[ExactDecimal::kMaxDigits];
  if (roundedDigits(bits, digits - exponent, rounded) > digits + 1) {
    ++exponent;
    if (roundedDigits(bits, digits - exponent, rounded) > digits + 1) ++exponent;
  }
  writeExponentText(std::string_view(rounded, 1), std::string_view(rounded + 1, static_cast<std::size_t>(digits)),
                    exponent, negative, width, out);
}

}  // namespace

void formatFixed(float value, int width, int digits, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if (detail::commonFixed(bits, width, digits, out)) return;
  if (isSpecial(bits)) {
    writeSpecialValue(bits, width, out);
    return;
  }
  // From 2^(3.33 w) on, the integer part alone has more than w digits.
  const int binaryExponent = static_cast<int>((bits & kExponentMask) >> 23) - 127;
  if (binaryExponent * 3 >= std::int64_t{width} * 10 + 2) {
    fill(out, width, '*');
    return;
  }
  // Subnormal values are written as zero, without a sign.
  const bool subnormalOrZero = (bits & kExponentMask) == 0;
  const bool negative = (bits & kSignBit) != 0 && !subnormalOrZero;
  writeFixedText(subnormalOrZero ? 0u : bits, negative, width, digits, out);
}

void formatGeneral(float value, int width, int digits, int /*scale*/, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if (detail::commonGeneral(bits, width, digits, out)) return;
  if (isSpecial(bits)) {
    writeSpecialValue(bits, width, out);
    return;
  }
  // The exponent branch rounds to d - E places with E down to -45.
  digits = std::clamp(digits, 1, ExactDecimal::kMaxPlaces - 46);
  constexpr int kTrailingBlanks = 4;
  const bool zero = (bits & ~kSignBit) == 0;
  const bool negative = (bits & kSignBit) != 0 && !zero;
  int decimals = 0;
  if (zero) {  // zero of either sign: one place fewer, no sign
    decimals = digits - 1;
  } else if (const int decade = generalDecade(bits, digits); decade >= 0) {
    decimals = digits - decade;
  } else {
    writeExponentForm(bits, negative, width, digits, out);
    return;
  }
  writeFixedText(bits, negative, width - kTrailingBlanks, decimals, out);
  if (width > 0) blanksBetween(out + std::max(width - kTrailingBlanks, 0), out + width);
}

}  // namespace beamcorr::textio
