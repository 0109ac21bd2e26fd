// SPDX-License-Identifier: MIT
// scaled_decimal.cpp - the exact path of roundScaled (scaled_decimal.h): the
// digits of ExactDecimal in the caller's buffer.
#include "textio/numbers/scaled_decimal.h"

#include "textio/numbers/exact_decimal.h"

namespace beamcorr::textio::detail {

ScaledDecimal roundScaledExactly(std::uint32_t bits, int places, char* buffer) {
  static_assert(ExactDecimal::kMaxDigits == kMaxRoundedDigits);
  return ScaledDecimal::ofDigits(buffer, ExactDecimal(bits).roundedDigits(places, buffer));
}

}  // namespace beamcorr::textio::detail
