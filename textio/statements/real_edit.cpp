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

#include "textio/statements/detail/field_edits.h"
#include "textio/statements/detail/field_table.h"
#include "textio/statements/detail/real_layout.h"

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

void detail::formatFixed(float value, int width, int digits, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int places = fieldDigits({FieldEdit::Kind::fixed, 1, width, digits});
  writeDetached(out, width, [&](Field& field) { writeFixedField(bits, field, places); });
}

void detail::formatGeneral(float value, int width, int digits, char* out) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int significant = fieldDigits({FieldEdit::Kind::general, 1, width, digits});
  writeDetached(out, width,
                [&](Field& field) { writeGeneralField(bits, field, significant, DecadeRule{significant}); });
}

}  // namespace beamcorr::textio
