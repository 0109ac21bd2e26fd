// The real field edits Fw.d and Gw.d. Both start from the bit pattern of the
// binary32 item and take every digit from ExactDecimal, so they give the same
// text under any floating-point mode.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/exact_decimal.h"
#include "textio/fixed_field.h"

namespace beamcorr::textio {
namespace {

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

// The fixed-point text of a magnitude and its sign.
void writeFixedText(const ExactDecimal& magnitude, bool negative, int width, int digits, char* out) {
  digits = std::clamp(digits, 0, ExactDecimal::kMaxPlaces);
  char rounded[ExactDecimal::kMaxDigits];
  const int count = magnitude.roundedDigits(digits, rounded);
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
// exponent branch. The choice looks at |x| rounded to d + 3 places.
int generalDecade(const ExactDecimal& magnitude, int digits) {
  char s[ExactDecimal::kMaxDigits];
  const int places = digits + 3;
  const int count = magnitude.roundedDigits(places, s);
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

// The exponent branch: d + 1 significant digits, one before the point.
void writeExponentForm(const ExactDecimal& magnitude, bool negative, int width, int digits, char* out) {
  int exponent = magnitude.decimalExponent();
  char rounded[ExactDecimal::kMaxDigits];
  if (magnitude.roundedDigits(digits - exponent, rounded) > digits + 1) ++exponent;  // 9.9999995 -> 10.00000
  char text[ExactDecimal::kMaxDigits + 8];
  char* p = text;
  if (negative) *p++ = '-';
  *p++ = rounded[0];
  *p++ = '.';
  std::memcpy(p, rounded + 1, static_cast<std::size_t>(digits));
  p += digits;
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitudeOfExponent = exponent < 0 ? -exponent : exponent;  // 45 at most
  *p++ = static_cast<char>('0' + magnitudeOfExponent / 10);
  *p++ = static_cast<char>('0' + magnitudeOfExponent % 10);
  rightJustify(std::string_view(text, static_cast<std::size_t>(p - text)), width, out);
}

}  // namespace

void formatFixed(float value, int width, int digits, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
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
  writeFixedText(ExactDecimal(subnormalOrZero ? 0u : bits), negative, width, digits, out);
}

void formatGeneral(float value, int width, int digits, int /*scale*/, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if (isSpecial(bits)) {
    writeSpecialValue(bits, width, out);
    return;
  }
  // The exponent branch rounds to d - E places with E down to -45.
  digits = std::clamp(digits, 1, ExactDecimal::kMaxPlaces - 46);
  constexpr int kTrailingBlanks = 4;
  const ExactDecimal magnitude(bits);
  const bool negative = (bits & kSignBit) != 0;
  int decimals = 0;
  if (magnitude.isZero()) {  // zero of either sign: one place fewer, no sign
    decimals = digits - 1;
  } else if (const int decade = generalDecade(magnitude, digits); decade >= 0) {
    decimals = digits - decade;
  } else {
    writeExponentForm(magnitude, negative, width, digits, out);
    return;
  }
  writeFixedText(magnitude, negative && !magnitude.isZero(), width - kTrailingBlanks, decimals, out);
  fill(out + std::max(width - kTrailingBlanks, 0), std::min(width, kTrailingBlanks), ' ');
}

}  // namespace beamcorr::textio
