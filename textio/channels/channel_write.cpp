// SPDX-License-Identifier: MIT
// channel_write.cpp - implements writeRecord and writeRecordInPlace of
// record_channel.h: one record and its CR LF handed to the platform at once,
// under the table lock for the whole record, and the cut of a disk file
// behind the first record written to it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <span>

#include "textio/channels/detail/channel_table.h"
#include "textio/hints/compiler_hints.h"
#include "textio/messages/io_messages.h"

namespace beamcorr::textio {
namespace {

using detail::Channel;
using detail::State;

// The largest piece of a record handed to one platform write.
constexpr std::size_t kWritePiece = 131072;

// The channel a record write goes to, or the failure that refuses it.
struct Writable {
  Channel* channel;
  int failure;
};

// Whether a record write may go ahead at once: the channel is bound and
// writable. One test in the common case; what refuses a write is
// refusedWrite's.
bool readyToWrite(const Channel& c) { return c.id.state == State::bound && c.id.canWrite; }

// What only the first write of a channel, or a refused one, needs: channels
// 5 and 6 bound by their first use, an unbound or closed channel refused
// (38), a read-only one (47). 0 when the channel may be written.
BEAMCORR_NOINLINE int refusedWrite(int channel, Channel& c) {
  if (c.id.state == State::unbound) detail::bindOnFirstUse(channel, c);
  if (c.id.state != State::bound) return detail::keepError(c.id, EBADF, kWriteError);
  if (!c.id.canWrite) return kReadOnlyFile;
  return 0;
}

// The checks every record write starts with, under the table lock.
Writable channelForWrite(detail::Table& t, int channel) {
  Channel* c = detail::slot(t, channel);
  if (c == nullptr) return {nullptr, kWriteError};
  // The channels are about to be closed by whoever ends the run; that caller
  // holds the end of the run, so the failure returned here is never reported.
  if (t.closersWaiting.load() > 0) return {nullptr, kWriteError};
  if (!readyToWrite(*c))
    if (const int failure = refusedWrite(channel, *c); failure != 0) return {nullptr, failure};
  return {c, 0};
}

// A write failed: when part of the record reached the file, the file is cut
// back to where the record began, so it holds whole lines only. The failure
// being reported is the one that counts; a failed cut adds nothing.
int writeFailed(Channel& c, const platform::Written& put) {
  if (put.bytes != 0 && c.out.positionKnown) (void)detail::os().ftruncate(c.id.writeFd, c.out.position);
  return detail::keepError(c.id, put.error, kWriteError);
}

// The first record written to a disk file cuts what the file held behind it.
int cutBehindFirstRecord(Channel& c) {
  c.out.truncatePending = false;
  const off_t here = detail::os().lseek(c.id.writeFd, 0, SEEK_CUR);
  if (here < 0 || detail::os().ftruncate(c.id.writeFd, here) != 0) return detail::keepError(c.id, errno, kWriteError);
  return 0;
}

// Hands one record and its CR LF to the platform.
int handOver(Channel& c, const char* bytes, std::size_t total) {
  const platform::Written put = platform::writeAll(c.id.writeFd, bytes, total, kWritePiece);
  if (put.error != 0) return writeFailed(c, put);
  c.out.position += static_cast<off_t>(total);
  return c.out.truncatePending ? cutBehindFirstRecord(c) : 0;
}

// One record under the table lock: `line` holds it with room for CR LF
// behind it, or is nullptr, and the record is copied into the channel's own
// buffer first. The one path of both record writes.
int writeLocked(int channel, std::string_view record, char* line) {
  detail::Table& t = detail::table();
  const std::lock_guard lock(t.mutex);
  const Writable to = channelForWrite(t, channel);
  if (to.channel == nullptr) return to.failure;
  const std::size_t total = record.size() + kLineEndRoom;
  char* bytes = line;
  if (bytes == nullptr) {
    detail::Writer& out = to.channel->out;
    if (total < record.size() ||
        (total > out.capacity && !detail::grow(out.record, out.capacity, total, 0, platform::Growth::outputRecord)))
      return kRecordOverflow;
    bytes = out.record.get();
    if (!record.empty()) std::memcpy(bytes, record.data(), record.size());
  }
  bytes[record.size()] = '\r';
  bytes[record.size() + 1] = '\n';
  return handOver(*to.channel, bytes, total);
}

}  // namespace

int writeRecord(int channel, std::string_view record) { return writeLocked(channel, record, nullptr); }

int writeRecordInPlace(int channel, std::span<char> room, std::size_t length) {
  // A room without CR LF room behind the record takes the copying write.
  if (length > room.size() || room.size() - length < kLineEndRoom)
    return writeLocked(channel, std::string_view(room.data(), std::min(length, room.size())), nullptr);
  return writeLocked(channel, std::string_view(room.data(), length), room.data());
}

}  // namespace beamcorr::textio
