// SPDX-License-Identifier: MIT
// field_table.h - the fields of an edit list as a flat table, and the one
// writer of a field from its table entry.
//
// forEachField walks an edit list field by field (an entry with repeat count
// r is r fields; kP entries are no fields), with the scale factor in force.
// A FieldSlot is one field of a record: its edit's kind, its width, its digit
// count (already taken to the edits' limits) and its first column. The row
// list has its table at compile time (knownFieldTable), so the row is one
// fold over constant entries and values of known kinds; any other list gets
// its table at run time, from the items of the statement (fieldTable), since
// an A field is as wide as its item, and writeSlot takes each item to its
// field. Both write a real through writeReal, field by field from the last
// to the first, in a FieldBuffer (field_digits.h), so that what a field's
// writing puts in front of it is covered by its left neighbour, or by the
// buffer's room.
//
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/numbers/exact_decimal.h"
#include "textio/numbers/field_digits.h"
#include "textio/statements/detail/real_layout.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::textio::detail {

// Calls visit(edit, scale) once per data field, in order, with the scale
// factor in force; stops early when visit returns false.
template <class Visit>
constexpr void forEachField(FieldFormat format, Visit&& visit) {
  int scale = 0;
  for (const FieldEdit& edit : format) {
    if (edit.kind == FieldEdit::Kind::scale) {
      scale = edit.scale;
      continue;
    }
    for (std::int32_t i = 0; i < edit.repeat; ++i)
      if (!visit(edit, scale)) return;
  }
}

// The width of a field of this edit for an item of `itemLength` characters
// (an A field is as wide as its item).
constexpr std::size_t fieldWidth(const FieldEdit& edit, std::size_t itemLength) {
  if (edit.kind == FieldEdit::Kind::characterItemLength) return itemLength;
  return edit.width > 0 ? static_cast<std::size_t>(edit.width) : 0;
}

// Digit counts beyond the edits' limits are taken as the limit; the
// exponent form of Gw.d rounds to d - E places with E down to -46.
constexpr int fieldDigits(const FieldEdit& edit) {
  if (edit.kind == FieldEdit::Kind::general) return std::clamp(edit.digits, 1, ExactDecimal::kMaxPlaces - 46);
  return std::clamp(edit.digits, 0, ExactDecimal::kMaxPlaces);
}

struct FieldSlot {
  FieldEdit::Kind kind;
  int digits;
  std::size_t width;
  std::size_t column;
};

inline constexpr FieldSlot slotOf(const FieldEdit& edit, std::size_t width, std::size_t column) {
  return {edit.kind, fieldDigits(edit), width, column};
}

// The table of a list known at compile time whose fields all have fixed widths.
template <const auto& Edits>
constexpr std::size_t knownFieldCount() {
  std::size_t count = 0;
  forEachField(Edits, [&](const FieldEdit&, int) { return ++count, true; });
  return count;
}

template <const auto& Edits>
inline constexpr auto knownFieldTable = [] {
  std::array<FieldSlot, knownFieldCount<Edits>()> table{};
  std::size_t next = 0;
  std::size_t column = 0;
  forEachField(Edits, [&](const FieldEdit& edit, int) {
    if (edit.kind == FieldEdit::Kind::characterItemLength) throw "an A field's width is its item's";
    table[next++] = slotOf(edit, fieldWidth(edit, 0), column);
    column += fieldWidth(edit, 0);
    return true;
  });
  return table;
}();

template <std::size_t N>
constexpr std::size_t recordLengthOf(const std::array<FieldSlot, N>& table) {
  return N == 0 ? 0 : table[N - 1].column + table[N - 1].width;
}

// The fields of a statement with this list and these items, one slot per
// field that has an item, into `table` (room for every one of them).
inline std::size_t fieldTable(FieldFormat format, std::span<const OutputItem> items, std::span<FieldSlot> table) {
  std::size_t next = 0;
  std::size_t column = 0;
  forEachField(format, [&](const FieldEdit& edit, int) {
    if (next == items.size()) return false;
    const OutputItem& item = items[next];
    const std::size_t width = fieldWidth(edit, item.kind == OutputItem::Kind::character ? item.text.size() : 0);
    table[next++] = slotOf(edit, width, column);
    column += width;
    return true;
  });
  return next;
}

// Aw output: the item right-justified in w columns, or its first w characters.
inline void writeCharacterField(std::string_view text, Field& field) {
  if (field.room() == 0) return;
  if (text.size() >= static_cast<std::size_t>(field.room())) return field.text(text.data(), field.room());
  if (!text.empty()) field.text(text.data(), static_cast<int>(text.size()));  // an empty view may have no data
  field.blanks();
}

// A real into the F or G field of its slot. decadeOf gives a G field's
// decade: a DecadeRule, or the table of a digit count known at compile time
// (decade_table.h).
template <class Decade>
inline void writeReal(const FieldSlot& slot, float value, Field& field, const Decade& decadeOf) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if (slot.kind == FieldEdit::Kind::fixed) return writeFixedField(bits, field, slot.digits);
  writeGeneralField(bits, field, slot.digits, decadeOf);
}

// Writes the item into the field of its slot; an item of the wrong kind for
// its field gives asterisks. Only scale factor 1 is written as such for Gw.d;
// others are written alike.
inline void writeSlot(const FieldSlot& slot, const OutputItem& item, FieldBuffer buffer) {
  using Kind = FieldEdit::Kind;
  using ItemKind = OutputItem::Kind;
  Field field = buffer.field(slot.column, slot.width);
  if (slot.kind == Kind::integer && item.kind == ItemKind::integer) return writeInteger(item.integer, field);
  if ((slot.kind == Kind::fixed || slot.kind == Kind::general) && item.kind == ItemKind::real)
    return writeReal(slot, item.real, field, DecadeRule{slot.digits});
  if ((slot.kind == Kind::character || slot.kind == Kind::characterItemLength) && item.kind == ItemKind::character)
    return writeCharacterField(item.text, field);
  field.asterisks();
}

}  // namespace beamcorr::textio::detail
