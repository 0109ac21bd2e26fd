// SPDX-License-Identifier: MIT
// fixed_record.cpp - implements the output of fixed_field.h, and formatRecord
// and recordLength of detail/field_edits.h: a record built from the table of
// its fields (detail/field_table.h) in place, and handed to the channel.
#include <array>
#include <bit>
#include <cstddef>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/hints/compiler_hints.h"
#include "textio/statements/detail/decade_table.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/detail/field_table.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::textio {
namespace detail {
namespace {

// Every record of the system fits in this many columns, built without allocating.
constexpr std::size_t kLocalColumns = 1024;

// Room for a record of up to kLocalColumns, the fields' room in front and the CR LF behind.
struct LocalRecord {
  char storage[kFieldSlack + kLocalColumns + kLineEndRoom];
  FieldBuffer buffer{storage};
};

// The fields of the table, from the last to the first; returns the record's length.
std::size_t buildFields(std::span<const FieldSlot> table, std::span<const OutputItem> items, FieldBuffer buffer) {
  for (std::size_t i = table.size(); i-- > 0;) writeSlot(table[i], items[i], buffer);
  return table.empty() ? 0 : table.back().column + table.back().width;
}

// Builds the record of a list whose table is made at run time, in `local`
// when it fits, else in a buffer of its own, and hands the buffer and the
// record's length to use. Throws std::bad_alloc when memory runs out.
template <class Use>
void buildListed(FieldFormat format, std::span<const OutputItem> items, LocalRecord& local, Use&& use) {
  std::array<FieldSlot, 16> few;
  std::vector<FieldSlot> many;
  std::span<FieldSlot> table = few;
  if (items.size() > few.size()) table = many = std::vector<FieldSlot>(items.size());
  table = table.first(fieldTable(format, items, table));
  const std::size_t length = table.empty() ? 0 : table.back().column + table.back().width;
  if (length <= kLocalColumns) return use(local.buffer, buildFields(table, items, local.buffer));
  std::string large(kFieldSlack + length + kLineEndRoom, ' ');
  const FieldBuffer buffer(large);
  use(buffer, buildFields(table, items, buffer));
}

// A field of a slot known at compile time from a value of the slot's kind:
// its kind, width, column and digits are constants in the field's code. A
// G field of d >= 6 takes its decade from the table of its d.
template <FieldSlot Slot>
void writeKnownValue(std::int32_t value, FieldBuffer buffer) {
  static_assert(Slot.kind == FieldEdit::Kind::integer, "an integer goes to an I field");
  Field field = buffer.field(Slot.column, Slot.width);
  writeInteger(value, field);
}
template <FieldSlot Slot>
void writeKnownValue(float value, FieldBuffer buffer) {
  static_assert(Slot.kind == FieldEdit::Kind::fixed || Slot.kind == FieldEdit::Kind::general,
                "a real goes to an F or G field");
  Field field = buffer.field(Slot.column, Slot.width);
  if constexpr (Slot.kind == FieldEdit::Kind::general && Slot.digits >= 6)
    writeReal(Slot, value, field, kDecadeTable<Slot.digits>);
  else writeReal(Slot, value, field, DecadeRule{Slot.digits});
}

// The row's value for field k: an index for the first three, a value after.
template <std::size_t K>
auto rowValue(std::span<const std::int32_t, 3> indices, std::span<const float, 7> values) {
  if constexpr (K < 3) return indices[K];
  else return values[K - 3];
}

// The row's fields in one fold over the row list's constant table, from the
// last to the first.
template <std::size_t... K>
BEAMCORR_FLATTEN std::size_t buildReflectionRow(std::span<const std::int32_t, 3> indices,
                                                std::span<const float, 7> values, FieldBuffer buffer,
                                                std::index_sequence<K...>) {
  constexpr auto& kTable = knownFieldTable<formats::kRowEdits>;
  static_assert(kTable.size() == sizeof...(K) && recordLengthOf(kTable) <= kLocalColumns);
  constexpr std::size_t kLast = kTable.size() - 1;
  (writeKnownValue<kTable[kLast - K]>(rowValue<kLast - K>(indices, values), buffer), ...);
  return recordLengthOf(kTable);
}

std::size_t buildReflectionRow(std::span<const std::int32_t, 3> indices, std::span<const float, 7> values,
                               FieldBuffer buffer) {
  return buildReflectionRow(indices, values, buffer, std::make_index_sequence<10>{});
}

}  // namespace

void formatReflectionRow(std::span<const std::int32_t, 3> indices, std::span<const float, 7> values, char* out) {
  LocalRecord local;
  std::copy_n(local.buffer.columns().data(), buildReflectionRow(indices, values, local.buffer), out);
}

std::size_t recordLength(FieldFormat format, std::span<const OutputItem> items) {
  std::size_t length = 0;
  std::size_t next = 0;
  forEachField(format, [&](const FieldEdit& edit, int) {
    if (next == items.size()) return false;
    const OutputItem& item = items[next++];
    length += fieldWidth(edit, item.kind == OutputItem::Kind::character ? item.text.size() : 0);
    return true;
  });
  return length;
}

void formatRecord(FieldFormat format, std::span<const OutputItem> items, char* out) {
  LocalRecord local;
  buildListed(format, items, local,
              [&](FieldBuffer buffer, std::size_t length) { std::copy_n(buffer.columns().data(), length, out); });
}

}  // namespace detail

namespace {

// Hands the record of `length` bytes at the start of the buffer's columns
// (with room behind it for CR LF) to the channel; a failure is fatal.
void writeBuilt(int channel, const detail::FieldBuffer& buffer, std::size_t length) {
  if (const int failure = writeRecordInPlace(channel, buffer.columns(), length); failure != 0)
    fatalChannelError(failure, channel);
}

}  // namespace

void writeFixed(int channel, FieldFormat format, std::span<const OutputItem> items) {
  detail::LocalRecord local;
  try {
    detail::buildListed(format, items, local, [&](const detail::FieldBuffer& buffer, std::size_t length) {
      writeBuilt(channel, buffer, length);
    });
  } catch (const std::bad_alloc&) {
    fatalChannelError(kRecordOverflow, channel);
  }
}

void writeReflectionRow(int channel, std::span<const std::int32_t, 3> indices, std::span<const float, 7> values) {
  detail::LocalRecord local;
  writeBuilt(channel, local.buffer, detail::buildReflectionRow(indices, values, local.buffer));
}

}  // namespace beamcorr::textio
