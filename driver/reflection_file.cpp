// SPDX-License-Identifier: MIT
// reflection_file.cpp - implements reflection_file.h: header, count line, block, rows and trailer of the
// reflection file. Every statement is one fixed-field or free-format read or
// write on a numbered channel; the textio layer ends the run on any failure
// that a statement does not handle.
#include "driver/reflection_file.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "textio/channels/record_channel.h"
#include "textio/statements/fixed_field.h"
#include "textio/statements/free_format.h"

namespace beamcorr::driver {
namespace {

using textio::InputItem;
using textio::OutputItem;
namespace formats = textio::formats;

std::string_view whole(const LineBuffer& line) { return {line.data(), line.size()}; }

// Reads the next line of channel 1 into the buffer with the given list; every
// outcome but success ends the run.
void readLine(LineBuffer& line, textio::FieldFormat format) {
  const InputItem item = InputItem::of(line.data(), line.size());
  textio::readFixed(textio::kReflectionChannel, format, std::span(&item, 1), false, false);
}

void copyLine(const LineBuffer& line) {
  const OutputItem item = OutputItem::of(trimmed(whole(line)));
  textio::writeFixed(textio::kOutputChannel, formats::kA, std::span(&item, 1));
}

}  // namespace

ReflectionTable::ReflectionTable() = default;

void ReflectionTable::reserveForBlock() {
  // Room up to kReservedRecords: the block never holds more than
  // reflectionCount records, so a block of up to kReservedRecords never
  // grows, and a longer one grows from there.
  const auto room = static_cast<std::size_t>(
      std::clamp<std::int64_t>(reflectionCount, 1, static_cast<std::int64_t>(kReservedRecords)));
  for (auto& column : indices_) column.reserve(room);
  values_.reserve(room * kValueCount);
}

std::string_view trimmed(std::string_view line) {
  std::size_t length = line.size();
  while (length > 0 && line[length - 1] == ' ') --length;
  return line.substr(0, length);
}

bool containsNref(const LineBuffer& line) { return whole(line).find("NREF") != std::string_view::npos; }

void copyHeader(LineBuffer& line) {
  do {
    readLine(line, formats::kA512);
    copyLine(line);
  } while (!containsNref(line));
}

void copyCountLine(LineBuffer& line, ReflectionTable& table) {
  readLine(line, formats::kA512);
  const InputItem in = InputItem::of(&table.reflectionCount);
  textio::readFixedFromBuffer(whole(line), formats::kI10, std::span(&in, 1));
  table.firstBlockLine = textio::channelReadPosition(textio::kReflectionChannel).line + 1;
  const OutputItem out = OutputItem::of(table.reflectionCount);
  textio::writeFixed(textio::kOutputChannel, formats::kI10, std::span(&out, 1));
}

void readBlock(ReflectionTable& table) {
  const std::int32_t count = table.reflectionCount;
  for (std::int32_t position = 1; position <= count; ++position) {
    // The line as it stands in the channel's buffer: the record cut to its
    // 512 characters, and one blank behind a shorter one, which is all that
    // the free-format read and the trimmed copy of a comment line can tell
    // from the blanks the LineBuffer would pad it with.
    const std::string_view text = textio::readFixedLine(textio::kReflectionChannel, kLineLength);
    table.appendZeroRecord();
    if (text[0] == '#') {
      table.commentPositions.push_back(position);
      const OutputItem item = OutputItem::of(trimmed(text));
      textio::writeFixed(textio::kOutputChannel, formats::kA, std::span(&item, 1));
      continue;
    }
    const std::size_t i = table.size();
    const textio::FreeItem items[] = {
        textio::FreeItem::integer(&table.index(i, 0)),
        textio::FreeItem::integer(&table.index(i, 1)),
        textio::FreeItem::integer(&table.index(i, 2)),
        textio::FreeItem::reals(table.values(i), kValueCount),
    };
    textio::readFreeFromMemory(text, items, false, false);
  }
}

void writeRow(const ReflectionTable& table, std::size_t i) {
  const std::int32_t indices[kIndexCount] = {table.index(i, 0), table.index(i, 1), table.index(i, 2)};
  textio::writeReflectionRow(textio::kOutputChannel, indices,
                             std::span<const float, kValueCount>(table.values(i), kValueCount));
}

void copyTrailer(LineBuffer& line) {
  // End of file ends the copy. Errors are left to the statement, whose fatal
  // report ends the run: copying the previous line again after a failed read
  // would duplicate data and could end a failing run with status 0.
  const InputItem item = InputItem::of(line.data(), line.size());
  for (;;) {
    const int status = textio::readFixed(textio::kReflectionChannel, formats::kA512, std::span(&item, 1), false, true);
    if (status < 0) return;
    copyLine(line);
  }
}

}  // namespace beamcorr::driver
