// SPDX-License-Identifier: MIT
// fixed_field.cpp - implements the input of fixed_field.h: cutting a record
// into fields, and turning outcomes into an IoStatus or the fatal report.
#include "textio/statements/fixed_field.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/detail/field_table.h"

namespace beamcorr::textio {
namespace {
using detail::fieldWidth;
using detail::forEachField;
using Kind = FieldEdit::Kind;

constexpr std::string_view kInternalFileName = "Internal Formatted Read";

bool isCharacter(Kind kind) { return kind == Kind::character || kind == Kind::characterItemLength; }

// Aw input into an item of length n: the last n characters of the field when
// w >= n, else the field followed by blanks. Columns beyond the record are blanks.
void takeCharacterField(std::string_view available, std::size_t width, const InputItem& item) {
  const std::size_t offset = width > item.length ? width - item.length : 0;
  const std::size_t taken = available.size() > offset ? std::min(available.size() - offset, item.length) : 0;
  if (taken > 0) std::memcpy(item.text, available.data() + offset, taken);
  if (item.length > taken) std::memset(item.text + taken, ' ', item.length - taken);
}

// Fills the items from one record; with store false it only checks the
// conversions, so that a failing record changes no item. Returns 0 or 64.
int takeFields(std::string_view record, FieldFormat format, std::span<const InputItem> items, bool store) {
  std::size_t position = 0;
  std::size_t next = 0;
  int failure = 0;
  forEachField(format, [&](const FieldEdit& edit, int) {
    if (next == items.size()) return false;
    const InputItem& item = items[next++];
    const bool character = item.kind == InputItem::Kind::character;
    const std::size_t width = fieldWidth(edit, character ? item.length : 0);
    const std::string_view available = position < record.size() ? record.substr(position, width) : std::string_view{};
    const std::size_t start = position;
    position += width;
    if (edit.kind == Kind::integer && !character) {
      // A comma ends the field early; the next field starts behind it.
      if (const auto comma = available.find(','); comma != std::string_view::npos) position = start + comma + 1;
      std::int32_t value = 0;
      if (detail::parseIntegerField(available, value) != 0) {
        failure = kConversionError;
        return false;
      }
      if (store) *item.integer = value;
    } else if (isCharacter(edit.kind) && character && store) {
      takeCharacterField(available, width, item);
    }
    return true;
  });
  return failure;
}

// The walk over the whole list.
int takeListed(std::string_view record, FieldFormat format, std::span<const InputItem> items) {
  // Only an integer field can fail; a list without one needs no checking walk.
  const bool canFail =
      std::any_of(format.begin(), format.end(), [](const FieldEdit& edit) { return edit.kind == Kind::integer; });
  if (const int failure = canFail ? takeFields(record, format, items, false) : 0; failure != 0) return failure;
  takeFields(record, format, items, true);
  return 0;
}

int takeRecord(std::string_view record, FieldFormat format, std::span<const InputItem> items) {
  // A whole line into one character item (A or Aw): that one field, without the walk.
  if (format.size() == 1 && isCharacter(format[0].kind) && format[0].repeat > 0 && items.size() == 1 &&
      items[0].kind == InputItem::Kind::character) {
    const std::size_t width = fieldWidth(format[0], items[0].length);
    takeCharacterField(record.substr(0, width), width, items[0]);
    return 0;
  }
  return takeListed(record, format, items);
}

}  // namespace

int readFixed(int channel, FieldFormat format, std::span<const InputItem> items, bool handlesErrors,
              bool handlesEndOfFile) {
  ChannelRecord record;
  int failure = readRecord(channel, RecordMode::fixedField, record);
  if (failure == kEndOfFile) {
    if (handlesEndOfFile) return -1;
    fatalChannelError(failure, channel);
  }
  if (failure == 0) failure = takeRecord(record.text(), format, items);
  if (failure != 0) {
    if (handlesErrors) return failure;
    fatalChannelError(failure, channel);
  }
  return 0;
}

std::string_view readFixedLine(int channel, std::size_t width) {
  ChannelRecord record;
  if (const int failure = readRecord(channel, RecordMode::fixedField, record); failure != 0)
    fatalChannelError(failure, channel);
  return record.text().size() < width ? record.spaced() : record.text().substr(0, width);
}

int readFixedFromBuffer(std::string_view buffer, FieldFormat format, std::span<const InputItem> items) {
  if (const int failure = takeRecord(buffer, format, items); failure != 0)
    fatalIoError(failure, kInternalChannel, kInternalFileName, buffer);
  return 0;
}

}  // namespace beamcorr::textio
