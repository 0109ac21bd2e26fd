// SPDX-License-Identifier: MIT
// report_location.cpp - implements report_location.h and detail/location_line.h.
#include "textio/frame/report_location.h"

#include <atomic>
#include <cstddef>

#include "textio/channels/record_channel.h"
#include "textio/frame/detail/location_line.h"
#include "textio/messages/io_messages.h"

namespace beamcorr::textio {
namespace {

constexpr std::size_t kShownCharacters = 80;

std::atomic<int> internalSource{0};

bool readsFileChannel(int channel) { return channel == kReflectionChannel || channel == kBeamChannel; }

// The failures that a read of a file channel itself can end with.
bool readFailure(int message) {
  return message == kEndOfFile || message == kReadError || message == kSyntaxError || message == kConversionError ||
         message == kNoBufferMemory;
}

void appendLineText(detail::ReportText& report, std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) {
    report.append("(blank line)");
    return;
  }
  text = text.substr(0, kShownCharacters);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    report.append(byte < 0x20 || byte == 0x7F ? std::string_view("?") : std::string_view(&c, 1));
  }
}

}  // namespace

void reportInternalReadsAsLinesOf(int channel) { internalSource = channel; }

namespace detail {

void appendLocationLine(ReportText& report, int message, int channel, std::string_view fileName,
                        std::string_view parsed) {
  int source = channel;
  if (channel == kInternalChannel) {
    source = internalSource;
    if (!readsFileChannel(source)) return;
    fileName = channelName(source);
  } else if (!readsFileChannel(channel) || !readFailure(message)) {
    return;
  }
  const ReadPosition position = channelReadPosition(source);
  using Last = ReadPosition::Last;
  if (position.last == Last::none) return;
  // The internal file holds the line last delivered, as far as its buffer
  // took it; it is never read after a failed read of its channel.
  if (channel == kInternalChannel && position.last != Last::record) return;
  const std::string_view text = channel == kInternalChannel ? parsed : position.text;
  const bool delivered = position.last == Last::record;
  report.append("beamcorr: ");
  report.append(fileName);
  report.append(":");
  report.appendNumber(delivered ? position.line : position.line + 1);
  report.append(": ");
  switch (position.last) {
    case Last::endOfFile:
      report.append("(end of file)");
      break;
    case Last::readFailed:
      report.append("(read failed)");
      break;
    default:
      appendLineText(report, text);
      break;
  }
  report.append("\n");
}

}  // namespace detail
}  // namespace beamcorr::textio
