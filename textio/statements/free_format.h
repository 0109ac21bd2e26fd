// SPDX-License-Identifier: MIT
// free_format.h - free-format (list-directed) reading and writing.
//
// A read statement fills a list of items from values separated by blanks or
// commas; the kind of each value is given by its item. The source is a
// channel (records through readRecord in free-format mode) or one character
// variable in memory taken whole as the only record (reported as channel -5,
// "Internal List-Directed Read"). Blanks between values are space, tab, LF
// and, in channel records only, CR; in memory a CR is an ordinary character.
//
// Values and items:
//   - Character item: a quoted value ('...' or "...", a doubled delimiter
//     stands for one, continues over record ends; a delimiter that ends a
//     record closes the value) or an undelimited one (up to a space, tab, LF,
//     comma or NUL). A slash is an ordinary character of a character value,
//     also as its first character, so an unquoted path is taken whole. At
//     most 2049 characters (else 59); cut or padded with blanks to the item's
//     length.
//   - Integer item: optional sign and digits in the 32-bit range; a real-form
//     value is converted to binary64 and truncated toward zero. Out of range
//     (also after truncation) or malformed: 64, item set to 0.
//   - Real item, or each element of a run of reals: see detail/number_token.h
//     for the scanning (59) and detail/free_format_number.h for the
//     conversion (64) rules. Reals are converted exactly (correctly rounded,
//     ties to even, subnormals produced) whatever the floating-point mode of
//     the run.
//   - A numeric item refuses a quoted value (64, unchanged), a parenthesised
//     value or a closing parenthesis (59), and a logical value: on a channel
//     64, unchanged; in memory T/F is 59, unchanged, and .T/.F is 64 with the
//     item set to zero.
//
// Separators: a comma after a value ends it; a comma after a comma (looking
// back over blanks and record ends within the statement) or at the start of
// the statement is a null value and the item keeps its value. r*c serves the
// next r items with c (converted anew for each); r* followed by a blank,
// comma or record end gives r null values (the blank or comma is consumed),
// and so does r* followed by a slash where the item is numeric (the slash is
// not consumed). r is 1..2147483647: 0 or a sign is 59, an overflow 64.
// Where a numeric item seeks its value, a slash ends the input: that item
// and the remaining ones keep their values. For a character item a slash
// starts or continues a value instead ("2*/x" gives "/x" twice).
//
// Items are assigned as soon as their value is read and converted, so when a
// statement fails, every earlier item already holds its new value and later
// items are untouched.
//
// Outcome (IoStatus): 0 when every item was served. Otherwise the statement
// has an error number N: 24 (no further record where a value is needed) is
// returned as -1 when handlesEndOfFile is set, any other N (59, 64, or a
// record-layer failure) as N when handlesErrors is set; an outcome without
// its flag ends the run with the fatal report for N. A statement on a channel
// always starts with the channel's next record, so the rest of the last
// record a statement fetched is never read, also after an error.
//
// Numeric values are converted where they stand; no heap allocation per
// read statement.
//
// writeFree(channel, value) writes one line: a blank, the value, the line
// end; the value is never split, whatever its length. A failure of the record
// layer is fatal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace beamcorr::textio {

struct FreeItem {
  enum class Kind : std::uint8_t { character, integer, real };
  Kind kind;
  void* target;
  // character: the item's length in bytes; integer, real: the number of
  // consecutive elements served one value each (a run; 1 for a scalar).
  std::size_t count;

  static FreeItem character(char* text, std::size_t length) { return {Kind::character, text, length}; }
  static FreeItem integer(std::int32_t* value) { return {Kind::integer, value, 1}; }
  static FreeItem real(float* value) { return {Kind::real, value, 1}; }
  static FreeItem reals(float* first, std::size_t count) { return {Kind::real, first, count}; }
};

// The longest character value the reader takes; a longer one is error 59.
inline constexpr std::size_t kFreeValueLimit = 2049;

int readFree(int channel, std::span<const FreeItem> items, bool handlesErrors, bool handlesEndOfFile);
int readFreeFromMemory(std::string_view record, std::span<const FreeItem> items, bool handlesErrors,
                       bool handlesEndOfFile);
void writeFree(int channel, std::string_view value);

}  // namespace beamcorr::textio
