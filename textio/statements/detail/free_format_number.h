// SPDX-License-Identifier: MIT
// free_format_number.h - numeric values of free-format input: scanning and conversion.
//
// scanNumber measures the numeric value at the start of `rest` (the record
// from the value's first character on) and checks the scanning rules; it
// never looks past the first space, tab, comma, slash, closing parenthesis or
// asterisk, nor past the end of `rest`:
//   - allowed are digits, signs, one point and one exponent letter (E, D, Q
//     in either case); any other character, CR included, is error 59;
//   - no sign directly after a sign; an exponent letter needs a digit between
//     it and the last sign before it (or the start); a digit must follow the
//     last sign (so a lone sign or point, "1.5E+" and "1.5-" are 59);
//   - a value whose first character, or second after a sign, is I or N is a
//     special form: it runs to the next space, tab, comma, slash, closing
//     parenthesis or the end, and after an N a parenthesised part up to its
//     closing parenthesis belongs to it. I or N elsewhere is 59.
// A value without point and exponent letter has integer form.
//
// convertInteger and convertReal turn a scanned value into its item and
// return 0 or 64; on 64 the item is set as the reader's failure rules say
// (0 for an integer; +0.0, +-Infinity or the NaN for a real). A real-form
// value for an integer item is converted to binary64 and truncated toward
// zero; a result outside the 32-bit range is 64 with the item set to 0.
// Real conversion is exact (decimal_to_binary32.h); a value at or above the
// overflow limit stores +-Infinity and gives 64; INF, INFINITY and
// NAN(letters, digits, underscores) are read in either case, the NaN as
// 7FC00000 with a plus sign and FFC00000 otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace beamcorr::textio::detail {

struct NumberToken {
  std::size_t length = 0;    // characters that belong to the value
  int error = 0;             // 0, or kSyntaxError when a scanning rule is broken
  bool integerForm = false;  // neither point nor exponent letter
  bool special = false;      // starts, after an optional sign, with I or N
};

NumberToken scanNumber(std::string_view rest);

// `text` is the value as measured by scanNumber (error 0).
int convertInteger(std::string_view text, const NumberToken& token, std::int32_t& item);
int convertReal(std::string_view text, const NumberToken& token, float& item);

inline constexpr std::uint32_t kPositiveNaNBits = 0x7FC00000u;
inline constexpr std::uint32_t kNegativeNaNBits = 0xFFC00000u;

}  // namespace beamcorr::textio::detail
