// SPDX-License-Identifier: MIT
// fixed_field.h - fixed-field editing driven by constant edit lists.
//
// A FieldFormat is a constant list of FieldEdit entries: Iw, Fw.d, Gw.d, Aw,
// A and kP, each with a repeat count. The system's four lists are defined
// here as constexpr data; there is no edit-list parser. A statement takes the
// entries in order; an entry with repeat count r is r fields, each taking the
// next item; kP sets the scale factor (0 at the start of every statement) and
// takes neither an item nor a column. The statement ends at the end of the
// list, or at the first data field for which no item is left; items beyond
// the list are ignored. An item of the wrong kind for its field is written as
// asterisks (w of them) and is left alone on input.
//
// Output. writeFixed builds one record and hands it to the channel from the
// buffer it was built in (writeRecordInPlace); a failure there (38, 47, 66)
// is fatal and nothing is written. The fields follow one
// another with nothing between or around them: Iw, Fw.d, Gw.d and Aw give
// exactly w characters, A gives the item's characters, every byte as it is.
// writeFixed builds any list from a table of its fields made at run time.
// writeReflectionRow writes the reflection row (kRow) from its three indices
// and seven values: the same record writeFixed builds from those ten items,
// built from the row list's table made at compile time, every column, width,
// digit count and value kind a constant.
//   Aw: the item right-justified in w columns, or its first w characters.
//   Iw: the decimal digits, "-" before a negative value, right-justified.
//   Fw.d (always as under scale factor 0): the magnitude rounded to d places,
//     the integer digits ("0" when none), ".", d digits; "-" before a negative
//     value also when every digit is zero ("-0.0000"), but negative zero and
//     subnormal values of either sign are written as zero, without a sign.
//   Gw.d under scale factor 1 (the system uses G14.6): zero of either sign as
//     "0.00000" in w - 4 columns plus 4 blanks. Otherwise the decade is chosen
//     on |x| rounded to d + 3 places: when that result is at least 0.099999950
//     and below 999999.5 (for d = 6), apart from 0.100000000 to 0.100000049,
//     the fixed branch: Fw-4.(d - s) plus 4 blanks, where the decade s is the
//     position of the first nonzero digit, one higher when the first d digits
//     are nines and the next is 5 or more, one lower when the first d + 1 read
//     1000000 and the next is 4 or less (so 1.0 gives "1.000000", 0.1 takes
//     the exponent branch). Every other value, subnormals included, takes the
//     exponent branch: d + 1 significant digits as "-d.ddddddE+xx",
//     right-justified in w columns. Other scale factors are not supported:
//     the value is written as under scale factor 1.
//   Every real field is computed from the exact binary value of the binary32
//   item and rounded once, to nearest, halfway cases to the even digit; only
//   the decade choice of G looks at an intermediate rounding. The bit pattern
//   is read as an integer, so flush-to-zero and denormals-are-zero change
//   nothing. NaN is "NaN"; plus infinity "Infinity", or "Inf" when w < 8;
//   minus infinity "-Infinity", or "-Inf" when w < 9; right-justified.
//   A text longer than its field gives w asterisks, silently.
//
// Input. readFixed takes the next record of a channel (fixed-field mode: one
// CR before the LF removed); readFixedFromBuffer takes the given buffer as
// the only record, reported as channel -5, "Internal Formatted Read". Fields
// are taken from column 1 on; columns beyond the end of the record read as
// blanks; the rest of the record is skipped.
//   Aw and A: A takes as many characters as the item is long (A and A512
//     read alike into the 512-character line buffer); the bytes are copied
//     unchanged, blank-padded. Aw into an item of length n takes the last n
//     characters of a wider field, or the field and blanks after it.
//   Iw (parseIntegerField): a comma ends the field (the next field starts
//     behind it); blanks are ignored anywhere; what remains must be an
//     optional sign and decimal digits within the 32-bit range, nothing at
//     all reading as 0. Anything else is failure 64, the value unchanged.
// Outcome: 0; end of file (24) gives -1 when handlesEndOfFile is set; another
// failure n gives n when handlesErrors is set; any outcome not handled ends
// the run through the fatal report. readFixedFromBuffer handles nothing. On
// end of file or any failure no item is changed.
//
// readFixedLine is the read of one whole record with an Aw edit into a line
// of `width` characters, without the copy: it returns the record's first
// `width` characters where they stand (valid until the next read of the
// channel) and, behind a shorter record, one blank: the first of the blanks
// the edit would pad the line with, and all of them that a free-format read
// or a copy trimmed of its trailing blanks can tell. Every failure, end of
// file included, ends the run with its fatal report, as readFixed without
// either flag.
//
// Digit counts beyond the edits' limits are taken as the limit: d at most 255
// for Fw.d, at most 209 for Gw.d.
//
// writeFixed allocates only for a record over 1024 bytes.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace beamcorr::textio {

struct FieldEdit {
  enum class Kind : std::uint8_t { integer, fixed, general, character, characterItemLength, scale };
  Kind kind;
  std::int32_t repeat = 1;
  std::int32_t width = 0;   // 0 for characterItemLength and scale
  std::int32_t digits = 0;  // d of Fw.d and Gw.d
  std::int32_t scale = 0;   // k of kP
};

// An item handed to writeFixed, by value: its kind and the one value of that
// kind (the others are not there to read). A default item is the integer 0.
struct OutputItem {
  enum class Kind : std::uint8_t { integer, real, character };
  Kind kind;
  union {
    std::int32_t integer;
    float real;
    std::string_view text;
  };

  constexpr OutputItem() : OutputItem(std::int32_t{0}) {}
  static constexpr OutputItem of(std::int32_t v) { return OutputItem(v); }
  static constexpr OutputItem of(float v) { return OutputItem(v); }
  static constexpr OutputItem of(std::string_view s) { return OutputItem(s); }

 private:
  constexpr explicit OutputItem(std::int32_t v) : kind(Kind::integer), integer(v) {}
  constexpr explicit OutputItem(float v) : kind(Kind::real), real(v) {}
  constexpr explicit OutputItem(std::string_view s) : kind(Kind::character), text(s) {}
};

// A constant edit list.
class FieldFormat {
 public:
  template <class Edits>
  requires std::convertible_to<const Edits&, std::span<const FieldEdit>>
  constexpr FieldFormat(const Edits& edits) : edits_(edits) {}

  constexpr auto begin() const { return edits_.begin(); }
  constexpr auto end() const { return edits_.end(); }
  constexpr std::size_t size() const { return edits_.size(); }
  constexpr const FieldEdit& operator[](std::size_t i) const { return edits_[i]; }

 private:
  std::span<const FieldEdit> edits_;
};

namespace formats {
using K = FieldEdit::Kind;
// (3I5, 3F15.4, 1P, 2G14.6, 0P, F12.4, F8.4): one 108-column reflection row.
inline constexpr std::array<FieldEdit, 7> kRowEdits{{
    {K::integer, 3, 5},
    {K::fixed, 3, 15, 4},
    {K::scale, 1, 0, 0, 1},
    {K::general, 2, 14, 6},
    {K::scale, 1, 0, 0, 0},
    {K::fixed, 1, 12, 4},
    {K::fixed, 1, 8, 4},
}};
inline constexpr FieldFormat kRow{kRowEdits};
inline constexpr std::array<FieldEdit, 1> kA512{{{K::character, 1, 512}}};
inline constexpr std::array<FieldEdit, 1> kA{{{K::characterItemLength, 1, 0}}};
inline constexpr std::array<FieldEdit, 1> kI10Edits{{{K::integer, 1, 10}}};
inline constexpr FieldFormat kI10{kI10Edits};
}  // namespace formats

// An item filled by readFixed: a 32-bit integer or a character buffer.
struct InputItem {
  enum class Kind : std::uint8_t { integer, character };
  Kind kind;
  std::int32_t* integer = nullptr;
  char* text = nullptr;
  std::size_t length = 0;

  static InputItem of(std::int32_t* v) { return {Kind::integer, v, nullptr, 0}; }
  static InputItem of(char* s, std::size_t n) { return {Kind::character, nullptr, s, n}; }
};

void writeFixed(int channel, FieldFormat format, std::span<const OutputItem> items);
// The record of kRow from its ten items, the three indices and the seven values in order.
void writeReflectionRow(int channel, std::span<const std::int32_t, 3> indices, std::span<const float, 7> values);
int readFixed(int channel, FieldFormat format, std::span<const InputItem> items, bool handlesErrors,
              bool handlesEndOfFile);
int readFixedFromBuffer(std::string_view buffer, FieldFormat format, std::span<const InputItem> items);
std::string_view readFixedLine(int channel, std::size_t width);

}  // namespace beamcorr::textio
