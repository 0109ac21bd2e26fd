// SPDX-License-Identifier: MIT
// free_format.cpp - implements free_format.h: the read and write statements.
// A read runs one Reader (detail/free_reader.h) over its source and turns its
// result into the statement's outcome; a write puts one line.
#include "textio/statements/free_format.h"

#include <cstring>
#include <string>

#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/statements/detail/free_reader.h"

namespace beamcorr::textio {
namespace {

constexpr std::string_view kInternalReadName = "Internal List-Directed Read";

// `record` is what a read of unit -5 parsed, for the report's location line.
int outcome(int error, bool handlesErrors, bool handlesEndOfFile, int channel, std::string_view record = {}) {
  if (error == 0) return 0;
  if (error == kEndOfFile) {
    if (handlesEndOfFile) return -1;
  } else if (handlesErrors) {
    return error;
  }
  if (channel == kInternalChannel) fatalIoError(error, kInternalChannel, kInternalReadName, record);
  fatalChannelError(error, channel);
}

}  // namespace

int readFree(int channel, std::span<const FreeItem> items, bool handlesErrors, bool handlesEndOfFile) {
  ChannelRecord record;
  int error = readRecord(channel, RecordMode::freeFormat, record);
  if (error == 0) error = detail::Reader(channel, record).run(items);
  return outcome(error, handlesErrors, handlesEndOfFile, channel);
}

int readFreeFromMemory(std::string_view record, std::span<const FreeItem> items, bool handlesErrors,
                       bool handlesEndOfFile) {
  const int error = detail::Reader(record).run(items);
  return outcome(error, handlesErrors, handlesEndOfFile, kInternalChannel, record);
}

void writeFree(int channel, std::string_view value) {
  char line[512];
  int failure;
  if (value.size() < sizeof line) {
    line[0] = ' ';
    if (!value.empty()) std::memcpy(line + 1, value.data(), value.size());
    failure = writeRecord(channel, std::string_view(line, value.size() + 1));
  } else {
    failure = writeRecord(channel, " " + std::string(value));
  }
  if (failure != 0) fatalChannelError(failure, channel);
}

}  // namespace beamcorr::textio
