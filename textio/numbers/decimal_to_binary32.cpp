// SPDX-License-Identifier: MIT
// decimal_to_binary32.cpp - exact decimal to binary conversion.
//
// The digits are copied, without leading zeros, into a stack buffer as
// "<digits>e<exponent>" and handed to std::from_chars, which rounds exactly
// using integer arithmetic only (checked under flush-to-zero and
// denormals-are-zero by the tests). At most kKeptDigits significant digits
// are copied: every point halfway between two neighbouring binary64 values
// has at most 768 significant digits, so a longer string is replaced by its
// first kKeptDigits digits followed by a nonzero sticky digit, which lies on
// the same side of every halfway point. Numbers far outside the range are
// settled before the copy so that the exponent stays small.
//
// The callers try fastBinary32 (defined in the header) before they come here.
#include "textio/numbers/decimal_to_binary32.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace beamcorr::textio::detail {
namespace {

constexpr std::size_t kKeptDigits = 800;

template <typename Float>
Float signedZero(bool negative) {
  return negative ? -Float(0) : Float(0);
}

template <typename Float>
Conversion<Float> convert(const DecimalParts& number) {
  // Decimal order beyond which a value is certainly out of range: binary32
  // spans about 1e-45 .. 3.4e38, binary64 about 4.9e-324 .. 1.8e308.
  constexpr std::int64_t kHighOrder = std::numeric_limits<Float>::max_exponent10 + 2;
  constexpr std::int64_t kLowOrder =
      std::numeric_limits<Float>::min_exponent10 - std::numeric_limits<Float>::digits10 - 4;
  const Float infinity = std::numeric_limits<Float>::infinity();

  char buffer[kKeptDigits + 2 + 24];
  std::size_t kept = 0;
  std::int64_t dropped = 0;
  bool sticky = false;
  auto take = [&](std::string_view digits) {
    for (char d : digits) {
      if (kept == 0 && d == '0') continue;
      if (kept < kKeptDigits) {
        buffer[kept++] = d;
      } else {
        ++dropped;
        sticky |= d != '0';
      }
    }
  };
  take(number.integerDigits);
  take(number.fractionDigits);
  if (kept == 0) return {signedZero<Float>(number.negative), false};

  // value = buffer digits * 10^exponent10
  std::int64_t exponent10 = number.exponent + dropped;
  if (sticky) {
    buffer[kept++] = '1';
    --exponent10;
  }
  const std::int64_t order = static_cast<std::int64_t>(kept) + exponent10;
  if (order > kHighOrder) return {number.negative ? -infinity : infinity, true};
  if (order < kLowOrder) return {signedZero<Float>(number.negative), false};

  char* end = buffer + kept;
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer, exponent10).ptr;

  Float magnitude = 0;
  const auto result = std::from_chars(buffer, end, magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; the order tells which side.
    if (order > 0) return {number.negative ? -infinity : infinity, true};
    return {signedZero<Float>(number.negative), false};
  }
  const bool overflow = std::isinf(magnitude);
  return {std::copysign(magnitude, number.negative ? Float(-1) : Float(1)), overflow};
}

}  // namespace

Conversion<float> toBinary32(const DecimalParts& number) { return convert<float>(number); }
Conversion<double> toBinary64(const DecimalParts& number) { return convert<double>(number); }

}  // namespace beamcorr::textio::detail
