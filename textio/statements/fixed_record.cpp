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

// writeSlot for a slot known at compile time: its kind, width, digits and
// column are constants in the field's code.
// A G field of d >= 6 takes its decade from the table of its d.
template <FieldSlot Slot>
void writeKnownSlot(const OutputItem& item, FieldBuffer buffer) {
  constexpr FieldSlot kSlot = Slot;
  if constexpr (kSlot.kind == FieldEdit::Kind::general && kSlot.digits >= 6) {
    if (item.kind == OutputItem::Kind::real) {
      Field field = buffer.field(kSlot.column, kSlot.width);
      return writeGeneralField(std::bit_cast<std::uint32_t>(item.real), field, kSlot.digits,
                               kDecadeTable<kSlot.digits>);
    }
  }
  writeSlot(kSlot, item, buffer);
}

// The fields of a known list in one fold over its constant table, from the
// last to the first, every column, width and digit count a constant.
template <const auto& Table, std::size_t... I>
BEAMCORR_FLATTEN void writeKnownFields(std::span<const OutputItem> items, FieldBuffer buffer,
                                       std::index_sequence<I...>) {
  constexpr std::size_t kLast = Table.size() - 1;
  (writeKnownSlot<Table[kLast - I]>(items[kLast - I], buffer), ...);
}

}  // namespace

// With fewer items than fields the record ends early: the table's first
// entries, built as any other list's.
template <const auto& Edits>
std::size_t buildKnownRecord(std::span<const OutputItem> items, FieldBuffer buffer) {
  constexpr auto& kTable = knownFieldTable<Edits>;
  static_assert(recordLengthOf(kTable) <= kLocalColumns);
  if (items.size() < kTable.size()) return buildFields(std::span(kTable).first(items.size()), items, buffer);
  writeKnownFields<kTable>(items, buffer, std::make_index_sequence<kTable.size()>{});
  return recordLengthOf(kTable);
}

template std::size_t buildKnownRecord<formats::kRowEdits>(std::span<const OutputItem>, FieldBuffer);
template std::size_t buildKnownRecord<formats::kI10Edits>(std::span<const OutputItem>, FieldBuffer);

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
  const auto copy = [&](FieldBuffer buffer, std::size_t length) { std::copy_n(buffer.columns().data(), length, out); };
  if (const auto known = format.known(); known != nullptr) return copy(local.buffer, known(items, local.buffer));
  buildListed(format, items, local, copy);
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
  if (const auto known = format.known(); known != nullptr)
    return writeBuilt(channel, local.buffer, known(items, local.buffer));
  try {
    detail::buildListed(format, items, local, [&](const detail::FieldBuffer& buffer, std::size_t length) {
      writeBuilt(channel, buffer, length);
    });
  } catch (const std::bad_alloc&) {
    fatalChannelError(kRecordOverflow, channel);
  }
}

}  // namespace beamcorr::textio
