// free_format.h - free-format (list-directed) reading and writing.
//
// A read statement fills a list of items from values separated by blanks or
// commas; the kind of each value is given by its item. The source is a
// channel (records through readRecord in free-format mode) or one character
// variable in memory taken whole as the only record (reported as channel -5,
// "Internal List-Directed Read").
//
// Items are assigned as soon as their value is read and converted, so when a
// statement fails, every earlier item already holds its new value. A null
// value (comma rules, r*), and every item after a slash, keep their values.
//
// Outcome (IoStatus): 0 when every item was served. Otherwise the statement
// has an error number N: 24 (end of file) is returned as -1 when
// handlesEndOfFile is set, any other N as N when handlesErrors is set; an
// outcome without its flag ends the run with the fatal report for N.
// After any statement the next read on the channel starts with the next
// record.
//
// Reals are converted exactly (correctly rounded, ties to even, subnormals
// produced) whatever the floating-point mode of the run. Numeric values are
// converted where they stand; no heap allocation per statement.
//
// writeFree(channel, value) writes one line: a blank, the value, the line
// end. A failure of the record layer is fatal.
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
