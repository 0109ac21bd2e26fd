// SPDX-License-Identifier: MIT
// short_decimal.h - the reader's common numeric value, read in one pass.
//
// scanShortDecimal recognises, at the start of `rest`, a value of the form
//   [sign] digits [. digits] [letter [sign] exponent-digits]
// with at least one digit before the letter, the letter one of E, D, Q in
// either case, one to five exponent digits, at most 19 significant digits
// (leading zeros do not count), followed by a space, tab, comma, slash or
// the end of `rest`. It finds the value's extent, sign, digits and exponent
// in the same pass: the value is significand * 10^exponent10 exactly. For
// any other text, including every form the reader refuses, it returns false
// and the general scanning and conversion (free_format_number.h) take the
// value; for a text it accepts, that general path would measure the same
// length, find no error and give the same item as shortInteger and
// shortReal, so the two paths can never be told apart.
//
// shortInteger stores a value of integer form (no point, no letter) that is
// in the 32-bit range. shortReal stores the correctly rounded binary32 value
// when the fast conversion decides it (fastBinary32 in decimal_to_binary32.h;
// a zero keeps its sign). Both return false, leaving the item alone, for the
// general path to decide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace beamcorr::textio::detail {

// Filled whole by a successful scan; left uninitialised before it, as the
// reader makes one per value.
struct ShortDecimal {
  std::size_t length;  // characters that belong to the value
  std::uint64_t significand;
  int exponent10;
  bool negative;
  bool integerForm;  // neither point nor exponent letter
};

bool scanShortDecimal(std::string_view rest, ShortDecimal& value);
bool shortInteger(const ShortDecimal& value, std::int32_t& item);
bool shortReal(const ShortDecimal& value, float& item);

}  // namespace beamcorr::textio::detail
