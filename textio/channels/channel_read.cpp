// SPDX-License-Identifier: MIT
// channel_read.cpp - implements readRecord and channelReadPosition of
// record_channel.h: records taken from the read-ahead buffer, which is
// filled from the platform while it holds no whole line.
//
// One path for every read, under the table lock: find the next LF in the
// bytes waiting; while there is none, fill the buffer (the lock released
// around the platform's read, which may wait for a pipe or a terminal). At
// the end of the data an unfinished last line is ended with an LF of its
// own, so that the one search delivers it as every other line. What only a
// channel's first read or a failing one needs stands behind one test
// (readyToRead), and the line end behind a delivered record becomes the
// space of its ChannelRecord.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textio/channels/detail/channel_table.h"
#include "textio/hints/compiler_hints.h"
#include "textio/messages/io_messages.h"

namespace beamcorr::textio {
namespace {

using detail::Channel;
using detail::Kind;
using detail::ReadAhead;
using detail::State;
using Last = ReadPosition::Last;

int readFailed(Channel& c, int error) {
  c.in.last = Last::readFailed;
  return detail::keepError(c.id, error, kReadError);
}

// The read-ahead buffer cannot grow: the line read so far is what the
// location line of the report shows.
int lineTooLong(Channel& c) {
  c.in.last = Last::unfinished;
  c.in.recordStart = c.in.begin;
  c.in.recordStop = c.in.end;
  return kNoBufferMemory;
}

// The next LF among the waiting bytes, or nullptr; the bytes searched in
// vain are not searched again.
char* findLineEnd(ReadAhead& in) {
  char* data = in.buffer.get();
  void* lf = std::memchr(data + in.scanned, '\n', in.end - in.scanned);
  if (lf == nullptr) in.scanned = in.end;
  return static_cast<char*>(lf);
}

// Takes more bytes from the platform behind the waiting ones (moved to the
// front of the buffer, which doubles when full). 0 when the buffer may hold
// the next line now; otherwise the read's outcome: 24 at the end of the
// data, 39 or 98. Kept out of readRecord, whose common case finds the line
// already waiting.
BEAMCORR_NOINLINE int fill(detail::Table& t, Channel& c) {
  ReadAhead& in = c.in;
  if (in.begin != 0) {
    std::memmove(in.buffer.get(), in.buffer.get() + in.begin, in.end - in.begin);
    in.end -= in.begin;
    in.scanned = in.end;
    in.begin = 0;
  }
  if (in.end == in.capacity &&
      !detail::grow(in.buffer, in.capacity, in.capacity * 2, in.end, platform::Growth::readAhead))
    return lineTooLong(c);

  // A pipe on standard input is read byte by byte, so nothing behind the
  // record is taken from the next reader of the stream.
  const bool byteByByte = c.id.standardInput && !c.id.wholeStream && c.id.readKind == Kind::pipe;
  const std::size_t want = byteByByte ? 1 : in.capacity - in.end;
  c.out.positionKnown = false;  // a read moves the position that writes continue from
  // What the read needs is taken under the lock: closeAll may close the
  // channel meanwhile (it never frees the buffer).
  const int fd = c.id.readFd;
  char* into = in.buffer.get() + in.end;
  ssize_t got = 0;
  int error = 0;
  {
    const detail::ReleasedLock released(t.mutex);
    got = detail::os().read(fd, into, want);
    error = errno;
  }
  if (c.id.state != State::bound) return readFailed(c, EBADF);

  if (got > 0) {
    in.end += static_cast<std::size_t>(got);
    return 0;
  }
  if (got < 0 && error == EINTR) return 0;
  if (got < 0 && error != EPIPE) return readFailed(c, error);
  if (in.end == in.begin) {
    in.last = Last::endOfFile;
    return kEndOfFile;
  }
  // The data ends in an unfinished line: it is the last record. The read
  // above had room, so in.end < in.capacity.
  in.buffer[in.end++] = '\n';
  return 0;
}

// Whether a read may look for the next line at once: the channel is bound,
// readable and has its read-ahead buffer. One test in the common case; what
// makes it true is prepareToRead's.
bool readyToRead(const Channel& c) { return c.in.buffer && c.id.state == State::bound && c.id.canRead; }

// What only the first read of a channel, or a read that fails, needs:
// channels 5 and 6 bound by their first use, an unbound, closed or
// write-only channel refused (39), the read-ahead buffer allocated (98 when
// it cannot be). 0 when the channel is ready to read.
int prepareToRead(int channel, Channel& c) {
  if (c.id.state == State::unbound) detail::bindOnFirstUse(channel, c);
  if (c.id.state != State::bound || !c.id.canRead) return readFailed(c, EBADF);
  if (!c.in.buffer && !detail::grow(c.in.buffer, c.in.capacity, detail::kReadAheadSize, 0, platform::Growth::readAhead))
    return lineTooLong(c);
  return 0;
}

// The rest of a read that found no line waiting, or a channel not ready:
// prepares the channel, then fills its buffer until the next LF, `lf`, is
// waiting. 0, or the read's outcome.
BEAMCORR_NOINLINE int awaitLine(detail::Table& t, int channel, Channel& c, char*& lf) {
  int outcome = prepareToRead(channel, c);
  while (outcome == 0 && (lf = findLineEnd(c.in)) == nullptr) outcome = fill(t, c);
  return outcome;
}

// Hands out the record that ends at the LF `lf` of the buffer and moves past
// that LF. The byte behind the record, a CR or that LF, is consumed with it
// and becomes the space that ChannelRecord promises behind the record.
// Its bytes go to `text`; 0, or 24 for a lone Ctrl-Z.
int deliver(Channel& c, RecordMode mode, char* lf, std::string_view& text) {
  ReadAhead& in = c.in;
  char* const data = in.buffer.get();
  char* const first = data + in.begin;
  char* last = lf;
  in.begin = in.scanned = static_cast<std::size_t>(lf - data) + 1;
  if (mode == RecordMode::fixedField) {
    if (last != first && last[-1] == '\r') --last;
  } else {
    while (last != first && last[-1] == '\r') --last;
  }
  if (c.id.standardInput) detail::returnWaitingBytes(c);
  in.recordStart = static_cast<std::size_t>(first - data);
  in.recordStop = static_cast<std::size_t>(last - data);
  // A lone Ctrl-Z ends the file: it is consumed but is not one of its lines.
  if (last - first == 1 && *first == '\x1a') {
    in.last = Last::endOfFile;
    return kEndOfFile;
  }
  ++in.lines;
  in.last = Last::record;
  *last = ' ';
  text = std::string_view(first, static_cast<std::size_t>(last - first));
  return 0;
}

}  // namespace

int readRecord(int channel, RecordMode mode, ChannelRecord& record) {
  detail::Table& t = detail::table();
  Channel* const c = detail::slot(t, channel);
  if (c == nullptr) {
    record = {};
    return kReadError;
  }
  const std::lock_guard lock(t.mutex);
  char* lf = readyToRead(*c) ? findLineEnd(c->in) : nullptr;
  int outcome = lf != nullptr ? 0 : awaitLine(t, channel, *c, lf);
  std::string_view text;
  if (outcome == 0) outcome = deliver(*c, mode, lf, text);
  record = outcome == 0 ? ChannelRecord(text.data(), text.size()) : ChannelRecord();
  return outcome;
}

ReadPosition channelReadPosition(int channel) {
  const Channel* c = detail::slot(channel);
  if (c == nullptr) return {};
  const ReadAhead& in = c->in;
  ReadPosition position{in.last, in.lines, {}};
  if (in.last == Last::record || in.last == Last::unfinished)
    position.text = std::string_view(in.buffer.get() + in.recordStart, in.recordStop - in.recordStart);
  return position;
}

}  // namespace beamcorr::textio
