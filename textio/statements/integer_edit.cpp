// SPDX-License-Identifier: MIT
// The integer field edit Iw, for output and input.
#include <cstdint>
#include <cstring>

#include "textio/frame/run_control.h"
#include "textio/numbers/field_digits.h"
#include "textio/statements/detail/field_edits.h"

namespace beamcorr::textio {

void detail::formatInteger(std::int32_t value, int width, char* out) {
  writeDetached(out, width, [&](Field& field) { writeInteger(value, field); });
}

// Only the text before the first comma counts; blanks are skipped anywhere, one sign is allowed
// before the first digit, and any other character is kConversionError. An empty or all-blank field
// gives 0.
int detail::parseIntegerField(std::string_view field, std::int32_t& value) {
  if (const auto comma = field.find(','); comma != std::string_view::npos) field = field.substr(0, comma);
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // the magnitude of -2147483648
  for (const char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !signSeen && !digitSeen) {
      signSeen = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      digitSeen = true;
      magnitude = magnitude * 10 + (c - '0');
      // Checking after each digit keeps magnitude well within int64 and stops as soon as it passes
      // 2^31.
      if (magnitude > kLimit) return kConversionError;
    } else {
      return kConversionError;
    }
  }
  // 2^31 fits only as "-2147483648"; "2147483648" is refused here.
  if (!negative && magnitude == kLimit) return kConversionError;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return 0;
}

}  // namespace beamcorr::textio
