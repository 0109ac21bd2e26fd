// SPDX-License-Identifier: MIT
// channel_table.h - the table of channels behind record_channel.h (internal).
//
// A Channel is three small parts, each owned by one idea of the layer:
//   Identity   what the channel is bound to: its name, descriptors, access,
//              kind and the platform error of its last failure (set by
//              connecting and binding, read by everyone);
//   ReadAhead  the bytes taken from the platform and not yet delivered, and
//              where reading stands (channel_read.cpp);
//   Writer     the cut of the file behind its first record and the record
//              buffer of writeRecord (channel_write.cpp).
//
// The table holds kChannelCount channels and one lock (record_lock.h). Every
// operation on a channel holds the lock; a record write holds it for the
// whole record, so closeAll from the interrupt thread never tears a record.
// The lock is released only around a platform call that may wait for
// another party (a read of a pipe or terminal, the open of a FIFO); closeAll
// never frees a buffer, only closes files. The table is never destroyed:
// the interrupt thread may still use it while the process exits.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "textio/channels/detail/channel_name.h"
#include "textio/channels/detail/record_lock.h"
#include "textio/channels/record_channel.h"
#include "textio/platform/platform.h"

namespace beamcorr::textio::detail {

inline constexpr std::size_t kReadAheadSize = 8192;
inline constexpr int kChannelCount = 100;

enum class Kind : std::uint8_t { diskFile, pipe, character, other };
enum class State : std::uint8_t { unbound, bound, closed };

struct Identity {
  State state = State::unbound;
  std::string name;
  int readFd = -1;
  int writeFd = -1;
  bool ownsFile = false;  // opened by connect; standard streams stay open
  bool canRead = false;
  bool canWrite = false;
  bool standardInput = false;  // reads standard input
  // A standard stream given to this channel alone (connectStandardStream):
  // standard input is read in blocks to its end, nothing kept for a later
  // reader.
  bool wholeStream = false;
  Kind readKind = Kind::other;
  bool regularFile = false;
  dev_t device = 0;  // of a regular file, to find one file bound twice
  ino_t inode = 0;
  int platformError = 0;
};

struct ReadAhead {
  // Bytes [begin, end) wait; [begin, scanned) hold no LF.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0, begin = 0, end = 0, scanned = 0;
  // Where reading stands: records delivered, how the last read ended and,
  // after a record or an unfinished line, its bytes [recordStart,
  // recordStop) in the buffer.
  std::int64_t lines = 0;
  ReadPosition::Last last = ReadPosition::Last::none;
  std::size_t recordStart = 0, recordStop = 0;
};

struct Writer {
  bool truncatePending = false;
  // Where the next record begins, while known without asking: a disk file
  // that connect opened and that has not been read from.
  bool positionKnown = false;
  off_t position = 0;
  // The record plus CR LF as handed to the platform.
  std::unique_ptr<char[]> record;
  std::size_t capacity = 0;
};

struct Channel {
  Identity id;
  ReadAhead in;
  Writer out;
};

struct Table {
  RecordLock mutex;
  // Callers of closeAll waiting for the lock. A writer that sees one writes
  // nothing more, so a run that writes records back to back cannot keep an
  // interrupt waiting for the lock.
  std::atomic<int> closersWaiting{0};
  std::array<Channel, kChannelCount> channels;
};

// The one table, never destroyed: the interrupt thread may still use it
// while the process exits. Initialised before main (at compile time where
// the compiler can), so a use needs no test for a first use.
union TableStorage {
  Table table;
  constexpr TableStorage() : table() {}
  ~TableStorage() {}
};
extern TableStorage tableStorage;

inline Table& table() { return tableStorage.table; }

// The channel of a number, or nullptr for a number without a slot.
inline Channel* slot(Table& t, int number) {
  if (number < 0 || number >= kChannelCount) return nullptr;
  return &t.channels[static_cast<std::size_t>(number)];
}
inline Channel* slot(int number) { return slot(table(), number); }

// Releases a held table lock for its lifetime: around a platform call that
// may wait for another party, so that closeAll is not held up meanwhile.
class ReleasedLock {
 public:
  explicit ReleasedLock(RecordLock& lock) : lock_(lock) { lock_.unlock(); }
  ~ReleasedLock() { lock_.lock(); }
  ReleasedLock(const ReleasedLock&) = delete;
  ReleasedLock& operator=(const ReleasedLock&) = delete;

 private:
  RecordLock& lock_;
};

// The channel's slot emptied for a new connection (whatever it held closed),
// or nullptr for a number without a slot. The caller holds the lock.
Channel* freshSlot(int number);

inline const platform::Calls& os() { return platform::current(); }

// The kind of an open stream (Kind::other when fstat fails); fills `status`.
Kind kindOf(int fd, struct stat& status);
// Binds the channel to the standard streams of a reserved name.
void bindStream(Channel& c, Reserved kind);
// Channels 5 and 6 are bound by their first use.
void bindOnFirstUse(int number, Channel& c);
// Keeps the platform error of a failure and returns the failure.
int keepError(Identity& id, int error, int failure);
// Grows a buffer to hold at least `needed` bytes (from kReadAheadSize,
// doubling), keeping its first `keep`; false when it may not or cannot grow.
bool grow(std::unique_ptr<char[]>& data, std::size_t& capacity, std::size_t needed, std::size_t keep,
          platform::Growth which);
// Standard input from a disk file: hands the waiting bytes back to the stream.
void returnWaitingBytes(Channel& c);

}  // namespace beamcorr::textio::detail
