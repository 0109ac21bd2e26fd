// SPDX-License-Identifier: MIT
// scaled_decimal.cpp - the exact path of roundScaled and roundScaledLeading
// (scaled_decimal.h): the digits from ExactDecimal, placed before the caller's end.
#include "textio/numbers/scaled_decimal.h"

#include <cstring>

#include "textio/numbers/exact_decimal.h"

namespace beamcorr::textio::detail {

int roundScaledExactly(std::uint32_t bits, int places, int minimum, char* end, int room) {
  static_assert(ExactDecimal::kMaxDigits == kMaxRoundedDigits);
  char digits[ExactDecimal::kMaxDigits];
  const int count = ExactDecimal(bits).roundedDigits(places, digits);
  const int written = count > minimum ? count : minimum;
  if (written > room) return written;
  std::memcpy(end - count, digits, static_cast<std::size_t>(count));
  std::memset(end - written, '0', static_cast<std::size_t>(written - count));
  return written;
}

int roundScaledLeadingExactly(std::uint32_t bits, int places, int keep, char* end) {
  char digits[ExactDecimal::kMaxDigits];
  const int count = ExactDecimal(bits).roundedDigits(places, digits);
  const int kept = count < keep ? count : keep;
  std::memcpy(end - kept, digits, static_cast<std::size_t>(kept));
  return count;
}

}  // namespace beamcorr::textio::detail
