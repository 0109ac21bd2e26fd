// SPDX-License-Identifier: MIT
// exact_decimal.cpp - exact decimal digits of a binary32 magnitude: the
// integer part in decimal (64-bit division when it fits, 128-bit otherwise),
// then fraction digits from repeated multiplication of the numerator by ten,
// in one limb while ten times the numerator fits 64 bits, in three beyond.
#include "textio/numbers/exact_decimal.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "textio/numbers/field_digits.h"

namespace beamcorr::textio::detail {
namespace {

using Wide = unsigned __int128;

// Writes the decimal digits of v (v > 0) to out; returns the count.
int integerToDigits(Wide v, char* out) {
  char storage[kFieldSlack + ExactDecimal::kMaxIntegerDigits];
  Field text = FieldBuffer(storage).field(0, ExactDecimal::kMaxIntegerDigits);
  constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000ULL;  // 10^19
  for (; v > ~std::uint64_t{0}; v /= kChunk) text.digits(static_cast<std::uint64_t>(v % kChunk), 19);
  text.digits(static_cast<std::uint64_t>(v), digitCount(static_cast<std::uint64_t>(v)));
  const std::string_view digits = text.written();
  std::memcpy(out, digits.data(), digits.size());
  return static_cast<int>(digits.size());
}

}  // namespace

ExactDecimal::Fraction::Fraction(std::uint32_t numerator, int bits) : bits_(bits) { limb_[0] = numerator; }

int ExactDecimal::Fraction::nextDigit() {
  if (bits_ <= 60) {
    limb_[0] *= 10;
    const auto digit = static_cast<int>(limb_[0] >> bits_);
    limb_[0] &= (std::uint64_t{1} << bits_) - 1;
    return digit;
  }
  Wide carry = 0;
  for (auto& limb : limb_) {
    carry += static_cast<Wide>(limb) * 10;
    limb = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  // The product is below 2^(bits + 4): the digit is the bits from `bits` up.
  const int word = bits_ / 64;
  const int shift = bits_ % 64;
  std::uint64_t digit = limb_[word] >> shift;
  if (shift != 0 && word + 1 < 3) digit |= limb_[word + 1] << (64 - shift);
  limb_[word] &= shift != 0 ? (std::uint64_t{1} << shift) - 1 : 0;
  for (int i = word + 1; i < 3; ++i) limb_[i] = 0;
  return static_cast<int>(digit);
}

ExactDecimal::ExactDecimal(std::uint32_t bits) {
  const std::uint32_t exponentField = (bits >> 23) & 0xff;
  std::uint32_t mantissa = bits & 0x7fffff;
  int exponent = -149;
  if (exponentField != 0) {
    mantissa |= 0x800000;
    exponent = static_cast<int>(exponentField) - 150;
  }
  if (mantissa == 0) return;
  if (exponent < 0) {  // fewer fraction bits make the fraction digits cheaper
    const int drop = std::min(std::countr_zero(mantissa), -exponent);
    mantissa >>= drop;
    exponent += drop;
  }
  if (exponent >= 0) {
    integerPart_ = static_cast<Wide>(mantissa) << exponent;
  } else {
    const int fractionBits = -exponent;
    if (fractionBits < 32) {
      integerPart_ = mantissa >> fractionBits;
      mantissa &= (std::uint32_t{1} << fractionBits) - 1;
    }
    fraction_ = Fraction(mantissa, fractionBits);
  }
}

int ExactDecimal::roundedDigits(int places, char* out) const {
  char integerDigits[kMaxIntegerDigits];
  const int integerCount = integerPart_ != 0 ? integerToDigits(integerPart_, integerDigits) : 0;
  int count = 0;
  int roundingDigit = 0;
  bool nonzeroBeyond = false;
  if (places >= 0) {
    std::memcpy(out, integerDigits, static_cast<std::size_t>(integerCount));
    count = integerCount;
    Fraction rest = fraction_;
    for (int i = 0; i < places; ++i) out[count++] = static_cast<char>('0' + rest.nextDigit());
    roundingDigit = rest.nextDigit();
    nonzeroBeyond = !rest.isZero();
  } else if (const int kept = integerCount + places; kept >= 0) {
    std::memcpy(out, integerDigits, static_cast<std::size_t>(kept));
    count = kept;
    roundingDigit = integerDigits[kept] - '0';
    nonzeroBeyond = !fraction_.isZero();
    for (int i = kept + 1; i < integerCount && !nonzeroBeyond; ++i) nonzeroBeyond = integerDigits[i] != '0';
  }
  // else: the value is below a tenth of the unit of the last place: rounds to 0.

  const bool lastOdd = count > 0 && (out[count - 1] - '0') % 2 == 1;
  if (roundingDigit > 5 || (roundingDigit == 5 && (nonzeroBeyond || lastOdd))) {
    int i = count - 1;
    while (i >= 0 && out[i] == '9') out[i--] = '0';
    if (i >= 0) {
      ++out[i];
    } else {
      std::memmove(out + 1, out, static_cast<std::size_t>(count));
      out[0] = '1';
      ++count;
    }
  }
  int first = 0;
  while (first < count && out[first] == '0') ++first;
  if (first == count) {
    out[0] = '0';
    return 1;
  }
  if (first > 0) std::memmove(out, out + first, static_cast<std::size_t>(count - first));
  return count - first;
}

}  // namespace beamcorr::textio::detail
