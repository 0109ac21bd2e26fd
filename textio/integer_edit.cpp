// SPDX-License-Identifier: MIT
// The integer field edit Iw, for output and input.
#include <cstdint>
#include <cstring>

#include "textio/fixed_field.h"
#include "textio/run_control.h"

namespace beamcorr::textio {

// Writes value right-aligned in width bytes at out, with no terminator; a value too long for the
// field fills it with asterisks: -123 gives "***" in width 3 and " -123" in width 5.
void formatInteger(std::int32_t value, int width, char* out) {
  if (width <= 0) return;
  char text[11];  // "-2147483648"
  int start = sizeof text;
  // The magnitude in 64 bits, so that -2147483648 needs no special case.
  auto magnitude = static_cast<std::uint64_t>(value < 0 ? -static_cast<std::int64_t>(value) : value);
  // A do-while loop, so zero still yields the single digit 0.
  do {
    text[--start] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text[--start] = '-';
  const int length = static_cast<int>(sizeof text) - start;
  if (length > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - length));
  std::memcpy(out + (width - length), text + start, static_cast<std::size_t>(length));
}

// Returns 0 with value set, or kConversionError with value untouched; blanks are skipped anywhere,
// so an all-blank field reads as 0.
int parseIntegerField(std::string_view field, std::int32_t& value) {
  if (const auto comma = field.find(','); comma != std::string_view::npos) field = field.substr(0, comma);
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;  // the magnitude of -2147483648
  for (const char c : field) {
    if (c == ' ') continue;
    // A second sign, or a sign after a digit, falls through to the error branch.
    if ((c == '+' || c == '-') && !signSeen && !digitSeen) {
      signSeen = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      digitSeen = true;
      magnitude = magnitude * 10 + (c - '0');
      // Checked after each digit, so the 64-bit magnitude never overflows.
      if (magnitude > kLimit) return kConversionError;
    } else {
      return kConversionError;
    }
  }
  // 2147483648 fits only as a negative value.
  if (!negative && magnitude == kLimit) return kConversionError;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return 0;
}

}  // namespace beamcorr::textio
