// SPDX-License-Identifier: MIT
// real_edit.cpp - the real field edits Fw.d and Gw.d (fixed_field.h) for any
// width and digit count, and the text of the special values. The edits
// themselves are the inline layout of real_layout.h, run here in a buffer
// with room in front of the field (field_digits.h).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/numbers/exact_decimal.h"
#include "textio/statements/detail/real_layout.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::textio {

void detail::writeSpecialValue(std::uint32_t bits, Field field) {
  const int width = field.room();
  std::string_view text;
  if ((bits & 0x007fffffu) != 0) {
    text = "NaN";
  } else if ((bits & kSignBit) == 0) {
    text = width >= 8 ? "Infinity" : "Inf";
  } else {
    text = width >= 9 ? "-Infinity" : "-Inf";
  }
  if (static_cast<int>(text.size()) > width) return field.asterisks();
  field.text(text.data(), static_cast<int>(text.size()));
  field.blanks();
}

void formatFixed(float value, int width, int digits, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int places = std::clamp(digits, 0, detail::ExactDecimal::kMaxPlaces);
  detail::writeDetached(out, width, [&](detail::Field& field) { detail::writeFixedField(bits, field, places); });
}

void formatGeneral(float value, int width, int digits, int /*scale*/, char* out) {
  // The exponent branch rounds to d - E places with E down to -46.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int significant = std::clamp(digits, 1, detail::ExactDecimal::kMaxPlaces - 46);
  detail::writeDetached(out, width, [&](detail::Field& field) { detail::writeGeneralField(bits, field, significant); });
}

}  // namespace beamcorr::textio
