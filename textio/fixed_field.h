// fixed_field.h - fixed-field editing driven by constant edit lists.
//
// A FieldFormat is a constant list of FieldEdit entries: Iw, Fw.d, Gw.d, Aw,
// A and kP, each with a repeat count. The system's four lists are defined
// here as constexpr data; there is no edit-list parser.
//
// Output: writeFixed builds one record field by field (a field of width w is
// exactly w characters, A is the item's characters) and hands it to
// writeRecord; any failure is fatal. Real fields are computed from the exact
// binary value of the binary32 item, rounded once to nearest with ties to
// even; a value too wide for its field gives w asterisks, silently. The same
// digits come out whatever the floating-point mode (flush-to-zero included).
//
// Input: readFixed takes one record from a channel in fixed-field mode,
// readFixedFromBuffer takes the given buffer as the only record (reported as
// channel -5, "Internal Formatted Read"). Character fields fill the item and
// pad it with blanks; integer fields ignore blanks, stop at a comma and give
// failure 64 for anything but an optional sign and digits in range. On end of
// file or a failure no item changes; 24 becomes -1 with handlesEndOfFile,
// other failures are returned with handlesErrors, anything else is fatal.
//
// The single edits are usable alone: each writes exactly w characters to out
// (caller-owned, at least w bytes) and never allocates.
#pragma once

#include <array>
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

using FieldFormat = std::span<const FieldEdit>;

namespace formats {
using K = FieldEdit::Kind;
// (3I5, 3F15.4, 1P, 2G14.6, 0P, F12.4, F8.4): one 108-column reflection row.
inline constexpr std::array<FieldEdit, 7> kRow{{
    {K::integer, 3, 5},
    {K::fixed, 3, 15, 4},
    {K::scale, 1, 0, 0, 1},
    {K::general, 2, 14, 6},
    {K::scale, 1, 0, 0, 0},
    {K::fixed, 1, 12, 4},
    {K::fixed, 1, 8, 4},
}};
inline constexpr std::array<FieldEdit, 1> kA512{{{K::character, 1, 512}}};
inline constexpr std::array<FieldEdit, 1> kA{{{K::characterItemLength, 1, 0}}};
inline constexpr std::array<FieldEdit, 1> kI10{{{K::integer, 1, 10}}};
}  // namespace formats

// An item handed to writeFixed, by value.
struct OutputItem {
  enum class Kind : std::uint8_t { integer, real, character };
  Kind kind;
  std::int32_t integer = 0;
  float real = 0.0f;
  std::string_view text{};

  static OutputItem of(std::int32_t v) { return {Kind::integer, v, 0.0f, {}}; }
  static OutputItem of(float v) { return {Kind::real, 0, v, {}}; }
  static OutputItem of(std::string_view s) { return {Kind::character, 0, 0.0f, s}; }
};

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
int readFixed(int channel, FieldFormat format, std::span<const InputItem> items, bool handlesErrors,
              bool handlesEndOfFile);
int readFixedFromBuffer(std::string_view buffer, FieldFormat format, std::span<const InputItem> items);

void formatInteger(std::int32_t value, int width, char* out);
void formatFixed(float value, int width, int digits, char* out);
void formatGeneral(float value, int width, int digits, int scale, char* out);
// 0 and the value, or 64 (value unchanged).
int parseIntegerField(std::string_view field, std::int32_t& value);

}  // namespace beamcorr::textio
