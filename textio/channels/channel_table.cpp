// SPDX-License-Identifier: MIT
// channel_table.cpp - implements detail/channel_table.h and the table-wide
// part of record_channel.h: binding the standard streams, closeAll and the
// channel queries.
#include "textio/channels/detail/channel_table.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>

#include "textio/messages/io_messages.h"

namespace beamcorr::textio {
namespace detail {

TableStorage tableStorage;

namespace {

// How long closeAll waits for a record that another thread is writing.
constexpr auto kCloseWait = std::chrono::seconds(5);

// Closes only descriptors the channel opened itself. openByName stores one descriptor in both
// readFd and writeFd, so one close suffices, and the standard streams are never closed. The
// close's result is ignored.
void closeQuietly(Channel& c) {
  if (c.id.state == State::bound && c.id.ownsFile) os().close(c.id.readFd);
}

}  // namespace

// Null for a number outside the table. Otherwise the earlier binding is closed and the slot is
// reset to a default Channel, so reconnecting discards read-ahead bytes, counts and the kept
// error.
Channel* freshSlot(int number) {
  Channel* slotted = slot(number);
  if (slotted == nullptr) return nullptr;
  closeQuietly(*slotted);
  *slotted = Channel{};
  return slotted;
}

// A failing fstat gives Kind::other; sockets count as pipes.
Kind kindOf(int fd, struct stat& status) {
  if (os().fstat(fd, &status) != 0) return Kind::other;
  if (S_ISREG(status.st_mode)) return Kind::diskFile;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return Kind::pipe;
  if (S_ISCHR(status.st_mode)) return Kind::character;
  return Kind::other;
}

// consolePair binds both standard input and standard output; standard error is write-only.
// ownsFile stays false, so closeQuietly and closeAll leave descriptors 0 to 2 open.
void bindStream(Channel& c, Reserved kind) {
  struct stat status {};
  Identity& id = c.id;
  id.state = State::bound;
  if (kind == Reserved::standardInput || kind == Reserved::consolePair) {
    id.readFd = STDIN_FILENO;
    id.canRead = true;
    id.standardInput = true;
    id.readKind = kindOf(STDIN_FILENO, status);
  }
  if (kind == Reserved::standardOutput || kind == Reserved::consolePair || kind == Reserved::standardError) {
    id.writeFd = kind == Reserved::standardError ? STDERR_FILENO : STDOUT_FILENO;
    id.canWrite = true;
    c.out.truncatePending = kindOf(id.writeFd, status) == Kind::diskFile;
  }
}

// Only kConsoleInput and kConsoleOutput bind here; any other unbound channel stays unbound and
// prepareToRead refuses it with EBADF.
void bindOnFirstUse(int number, Channel& c) {
  if (c.id.state != State::unbound) return;
  if (number == kConsoleInput) {
    c.id.name = "CONIN$";
    bindStream(c, Reserved::standardInput);
  } else if (number == kConsoleOutput) {
    c.id.name = "CONOUT$";
    bindStream(c, Reserved::standardOutput);
  }
}

// Records the platform's errno and passes the failure number through, so callers can report both
// in one return.
int keepError(Identity& id, int error, int failure) {
  id.platformError = error;
  return failure;
}

// The size starts from the capacity, or kReadAheadSize for an empty buffer, and doubles until it
// reaches `needed`. Overflow, a refusal by mayGrow or a failed allocation returns false with the
// old buffer and capacity untouched. The first `keep` bytes are copied.
bool grow(std::unique_ptr<char[]>& data, std::size_t& capacity, std::size_t needed, std::size_t keep,
          platform::Growth which) {
  std::size_t size = capacity != 0 ? capacity : kReadAheadSize;
  while (size < needed) {
    if (size > std::numeric_limits<std::size_t>::max() / 2) return false;
    size *= 2;
  }
  if (size == capacity) return true;
  if (!os().mayGrow(which, size)) return false;
  char* fresh = new (std::nothrow) char[size];
  if (fresh == nullptr) return false;
  if (keep != 0) std::memcpy(fresh, data.get(), keep);
  data.reset(fresh);
  capacity = size;
  return true;
}

// For standard input read from a disk file, seeks back over bytes read ahead but not delivered, so
// the next reader of the stream continues right after the last record. Pipes cannot seek, which is
// why fill reads them byte by byte.
void returnWaitingBytes(Channel& c) {
  ReadAhead& in = c.in;
  const std::size_t waiting = in.end - in.begin;
  if (!c.id.standardInput || c.id.wholeStream || c.id.readKind != Kind::diskFile || waiting == 0) return;
  if (os().lseek(c.id.readFd, -static_cast<off_t>(waiting), SEEK_CUR) < 0) return;
  // The bytes leave the buffer only after the seek succeeded; on failure they stay to be
  // delivered.
  in.end = in.scanned = in.begin;
}

}  // namespace detail

using detail::Channel;
using detail::slot;
using detail::State;
using detail::table;

// Waits at most kCloseWait for the table lock; closersWaiting stays raised while it waits. Only
// the first failing close is reported, with its channel number.
CloseResult closeAll() {
  std::unique_lock lock(table().mutex, std::defer_lock);
  ++table().closersWaiting;
  const bool locked = lock.try_lock_for(detail::kCloseWait);
  --table().closersWaiting;
  // A record stuck in the platform: leave the files to the process exit.
  if (!locked) return {0, 0};
  CloseResult result{0, 0};
  for (int number = 0; number < detail::kChannelCount; ++number) {
    Channel& c = *slot(number);
    if (c.id.state != State::bound) continue;
    detail::returnWaitingBytes(c);
    // An interrupted close is not reported; the channel is marked closed all the same.
    if (c.id.ownsFile && detail::os().close(c.id.readFd) != 0 && errno != EINTR && result.failure == 0) {
      c.id.platformError = errno;
      result = {kCloseError, number};
    }
    // Closed rather than unbound, so bindOnFirstUse does not bind channels 5 and 6 again. The
    // buffers are kept, so channelReadPosition still shows the last record.
    c.id.state = State::closed;
    c.id.readFd = c.id.writeFd = -1;
  }
  return result;
}

// Closes every owned file and restores every slot to its default, reporting no errors.
void resetChannels() {
  std::lock_guard lock(table().mutex);
  for (Channel& c : table().channels) {
    detail::closeQuietly(c);
    c = Channel{};
  }
}

// These queries read the slot without taking the table lock. The returned name stays valid only
// until the slot is reset or reconnected.
std::string_view channelName(int channel) {
  const Channel* c = slot(channel);
  return c == nullptr ? std::string_view{} : std::string_view(c->id.name);
}

int channelPlatformError(int channel) {
  const Channel* c = slot(channel);
  return c == nullptr ? 0 : c->id.platformError;
}

bool channelReadsStandardInput(int channel) {
  const Channel* c = slot(channel);
  return c != nullptr && c->id.standardInput;
}

bool channelIsGivenStream(int channel) {
  const Channel* c = slot(channel);
  return c != nullptr && c->id.wholeStream;
}

}  // namespace beamcorr::textio
