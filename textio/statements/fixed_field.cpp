// SPDX-License-Identifier: MIT
// Fixed-field statements: walking an edit list, building an output record,
// cutting an input record into fields, and turning outcomes into an IoStatus
// or the fatal report.
#include "textio/statements/fixed_field.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/hints/compiler_hints.h"
#include "textio/statements/detail/real_layout.h"

namespace beamcorr::textio {
namespace {
using detail::kFieldSlack;

using Kind = FieldEdit::Kind;

constexpr std::string_view kInternalFileName = "Internal Formatted Read";

bool isCharacter(Kind kind) { return kind == Kind::character || kind == Kind::characterItemLength; }

// Calls visit(edit, scale) once per data field, in order, with the scale
// factor in force; stops early when visit returns false.
template <class Visit>
void forEachField(FieldFormat format, Visit&& visit) {
  int scale = 0;
  for (const FieldEdit& edit : format) {
    if (edit.kind == Kind::scale) {
      scale = edit.scale;
      continue;
    }
    for (std::int32_t i = 0; i < edit.repeat; ++i)
      if (!visit(edit, scale)) return;
  }
}

std::size_t fieldWidth(const FieldEdit& edit, std::size_t itemLength) {
  if (edit.kind == Kind::characterItemLength) return itemLength;
  return edit.width > 0 ? static_cast<std::size_t>(edit.width) : 0;
}

std::size_t outputWidth(const FieldEdit& edit, const OutputItem& item) {
  return fieldWidth(edit, item.kind == OutputItem::Kind::character ? item.text.size() : 0);
}

// Aw output: the item right-justified in w columns, or its first w characters.
void writeCharacterField(std::string_view text, std::size_t width, char* out) {
  if (width == 0) return;
  if (text.size() >= width) {
    std::memcpy(out, text.data(), width);
    return;
  }
  std::memset(out, ' ', width - text.size());
  if (!text.empty()) std::memcpy(out + (width - text.size()), text.data(), text.size());
}

void writeField(const FieldEdit& edit, int scale, const OutputItem& item, char* out) {
  const auto width = outputWidth(edit, item);
  const int w = static_cast<int>(width);
  using ItemKind = OutputItem::Kind;
  if (edit.kind == Kind::integer && item.kind == ItemKind::integer) {
    formatInteger(item.integer, w, out);
  } else if (edit.kind == Kind::fixed && item.kind == ItemKind::real) {
    formatFixed(item.real, w, edit.digits, out);
  } else if (edit.kind == Kind::general && item.kind == ItemKind::real) {
    formatGeneral(item.real, w, edit.digits, scale, out);
  } else if (isCharacter(edit.kind) && item.kind == ItemKind::character) {
    writeCharacterField(item.text, width, out);
  } else {
    std::memset(out, '*', width);  // an item of the wrong kind for its field
  }
}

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
      if (parseIntegerField(available, value) != 0) {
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

std::size_t recordLength(FieldFormat format, std::span<const OutputItem> items) {
  std::size_t length = 0;
  std::size_t next = 0;
  forEachField(format, [&](const FieldEdit& edit, int) {
    if (next == items.size()) return false;
    length += outputWidth(edit, items[next++]);
    return true;
  });
  return length;
}

namespace {

// Builds the record into out in one walk while its fields fit in `room`
// bytes; returns the record's whole length. When that exceeds room, out holds
// the fields that fitted and the rest is to be built again with more room.
std::size_t buildRecord(FieldFormat format, std::span<const OutputItem> items, char* out, std::size_t room) {
  std::size_t length = 0;
  std::size_t next = 0;
  forEachField(format, [&](const FieldEdit& edit, int scale) {
    if (next == items.size()) return false;
    const OutputItem& item = items[next++];
    const std::size_t width = outputWidth(edit, item);
    if (length + width <= room) writeField(edit, scale, item, out + length);
    length += width;
    return true;
  });
  return length;
}

// writeField for an edit known at compile time: the edit's inline code with
// its width and digits as constants when the item has the field's kind.
template <FieldEdit Edit>
void writeKnownField(int scale, const OutputItem& item, char* out) {
  using ItemKind = OutputItem::Kind;
  if constexpr (Edit.kind == Kind::integer) {
    if (item.kind == ItemKind::integer) return detail::writeInteger(item.integer, Edit.width, out);
  } else if constexpr (Edit.kind == Kind::fixed) {
    if (item.kind == ItemKind::real)
      return detail::writeFixedField(std::bit_cast<std::uint32_t>(item.real), Edit.width, Edit.digits, out);
  } else if constexpr (Edit.kind == Kind::general) {
    // Only scale factor 1 is written as such; others are written alike.
    if (item.kind == ItemKind::real)
      return detail::writeGeneralField(std::bit_cast<std::uint32_t>(item.real), Edit.width, Edit.digits, out);
  }
  writeField(Edit, scale, item, out);
}

// Where the fields of an edit list known at compile time stand: for entry
// E, the column of its first field, the index of its first item and the
// scale factor in force; `fields` and `length` for the whole list.
template <const auto& Format>
struct KnownLayout {
  std::size_t column[Format.size()] = {};
  std::size_t item[Format.size()] = {};
  int scale[Format.size()] = {};
  std::size_t fields = 0;
  std::size_t length = 0;
  constexpr KnownLayout() {
    int inForce = 0;
    for (std::size_t e = 0; e < Format.size(); ++e) {
      const FieldEdit& edit = Format[e];
      if (edit.kind == Kind::scale) inForce = edit.scale;
      column[e] = length;
      item[e] = fields;
      scale[e] = inForce;
      if (edit.kind == Kind::scale) continue;
      fields += static_cast<std::size_t>(edit.repeat);
      length += static_cast<std::size_t>(edit.repeat * edit.width);
    }
  }
};

// The fields of entry E, from its last to its first.
template <const auto& Format, std::size_t E>
void buildEntry(std::span<const OutputItem> items, char* out) {
  constexpr FieldEdit kEdit = Format[E];
  if constexpr (kEdit.kind != Kind::scale) {
    static_assert(kEdit.kind != Kind::characterItemLength && kEdit.width >= 0, "fixed widths only");
    constexpr KnownLayout<Format> kLayout;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      constexpr std::size_t kLast = static_cast<std::size_t>(kEdit.repeat) - 1;
      (writeKnownField<kEdit>(kLayout.scale[E], items[kLayout.item[E] + (kLast - I)],
                              out + kLayout.column[E] + (kLast - I) * static_cast<std::size_t>(kEdit.width)),
       ...);
    }
    (std::make_index_sequence<static_cast<std::size_t>(kEdit.repeat)>{});
  }
}

// buildRecord for an edit list known at compile time whose fields all have
// fixed widths, into `out` with kFieldSlack bytes of room in front. With an
// item for every field the walk unrolls and runs from the last field to the
// first, so that the room each field's writing may take in front of it is
// covered by its left neighbour, and the first field's by the room in front
// of the record. With fewer items the record ends early, as the general
// walk builds it.
template <const auto& Format>
BEAMCORR_FLATTEN std::size_t buildKnownRecord(std::span<const OutputItem> items, char* out) {
  constexpr KnownLayout<Format> kLayout;
  if (items.size() < kLayout.fields) return buildRecord(Format, items, out, SIZE_MAX);
  [&]<std::size_t... E>(std::index_sequence<E...>) { (buildEntry<Format, Format.size() - 1 - E>(items, out), ...); }
  (std::make_index_sequence<Format.size()>{});
  return kLayout.length;
}

constexpr std::size_t kRowLength = KnownLayout<formats::kRowEdits>().length;

// Hands the record of `length` bytes built at the start of `room` to the
// channel; a failure is fatal.
void writeBuilt(int channel, std::span<char> room, std::size_t length) {
  if (const int failure = writeRecordInPlace(channel, room, length); failure != 0) fatalChannelError(failure, channel);
}

}  // namespace

void formatRecord(FieldFormat format, std::span<const OutputItem> items, char* out) {
  buildRecord(format, items, out, SIZE_MAX);
}

void formatRecord(formats::Row, std::span<const OutputItem> items, char* out) {
  char line[kFieldSlack + kRowLength];
  const std::size_t length = buildKnownRecord<formats::kRowEdits>(items, line + kFieldSlack);
  std::memcpy(out, line + kFieldSlack, length);
}

void writeFixed(int channel, FieldFormat format, std::span<const OutputItem> items) {
  char local[1024 + kLineEndRoom];  // every record of the system fits here, with its CR LF
  const std::size_t room = sizeof local - kLineEndRoom;
  const std::size_t length = buildRecord(format, items, local, room);
  if (length <= room) return writeBuilt(channel, local, length);
  std::string large;
  try {
    large.resize(length + kLineEndRoom);
  } catch (const std::bad_alloc&) {
    fatalChannelError(kRecordOverflow, channel);
  }
  buildRecord(format, items, large.data(), length);
  writeBuilt(channel, large, length);
}

void writeFixed(int channel, formats::Row, std::span<const OutputItem> items) {
  char line[kFieldSlack + kRowLength + kLineEndRoom];  // room in front of the fields, and for CR LF
  writeBuilt(channel, std::span(line).subspan(kFieldSlack),
             buildKnownRecord<formats::kRowEdits>(items, line + kFieldSlack));
}

int readFixed(int channel, FieldFormat format, std::span<const InputItem> items, bool handlesErrors,
              bool handlesEndOfFile) {
  std::string_view record;
  int failure = readRecord(channel, RecordMode::fixedField, record);
  if (failure == kEndOfFile) {
    if (handlesEndOfFile) return -1;
    fatalChannelError(failure, channel);
  }
  if (failure == 0) failure = takeRecord(record, format, items);
  if (failure != 0) {
    if (handlesErrors) return failure;
    fatalChannelError(failure, channel);
  }
  return 0;
}

std::string_view readFixedLine(int channel, std::size_t width) {
  std::string_view record;
  if (const int failure = readRecord(channel, RecordMode::fixedField, record); failure != 0)
    fatalChannelError(failure, channel);
  return record.substr(0, width);
}

int readFixedFromBuffer(std::string_view buffer, FieldFormat format, std::span<const InputItem> items) {
  if (const int failure = takeRecord(buffer, format, items); failure != 0)
    fatalIoError(failure, kInternalChannel, kInternalFileName, buffer);
  return 0;
}

}  // namespace beamcorr::textio
