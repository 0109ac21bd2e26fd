// SPDX-License-Identifier: MIT
// record_channel.cpp - implements record_channel.h: the channel table, connection, record reads and writes.
//
// Every operating-system call goes through platform::current(). One lock
// (record_lock.h) guards the table: a record write holds it for the whole record
// (all pieces and the cut), so closeAll from the interrupt thread never tears
// a record.
// readRecord releases it around the blocking read itself, and connect around
// the open of a FIFO that waits for its other end, so an interrupt at a prompt
// or at such an open is not held up; closeAll never frees a buffer, only
// closes files.
#include "textio/channels/record_channel.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "textio/channels/detail/channel_name.h"
#include "textio/channels/detail/record_lock.h"
#include "textio/messages/io_messages.h"
#include "textio/platform/platform.h"

namespace beamcorr::textio {
namespace {

using detail::Reserved;
using platform::Growth;

constexpr std::size_t kReadAheadSize = 8192;
constexpr std::size_t kWritePiece = 131072;
constexpr int kChannelCount = 100;
// How long closeAll waits for a record that another thread is writing.
constexpr auto kCloseWait = std::chrono::seconds(5);

enum class Kind : std::uint8_t { diskFile, pipe, character, other };
using Last = ReadPosition::Last;
enum class State : std::uint8_t { unbound, bound, closed };

struct Channel {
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
  bool truncatePending = false;
  bool regularFile = false;
  // Where the next record begins, while known without asking: a disk file
  // that connect opened and that has not been read from.
  bool positionKnown = false;
  off_t position = 0;
  dev_t device = 0;
  ino_t inode = 0;
  int platformError = 0;
  // Read-ahead: bytes [begin, end) wait; [begin, scanned) hold no LF.
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0, begin = 0, end = 0, scanned = 0;
  // Where reading stands: records delivered (a lone Ctrl-Z not counted), how the
  // last read ended and, after a record or an unfinished line, its bytes
  // [recordStart, recordStop) in the buffer.
  std::int64_t lines = 0;
  Last last = Last::none;
  std::size_t recordStart = 0, recordStop = 0;
  // The record plus CR LF as handed to the platform.
  std::unique_ptr<char[]> output;
  std::size_t outputCapacity = 0;
};

struct Table {
  RecordLock mutex;
  // Callers of closeAll waiting for the mutex. A writer that sees one writes
  // nothing more, so a run that writes records back to back cannot keep an
  // interrupt waiting for the lock.
  std::atomic<int> closersWaiting{0};
  std::array<Channel, kChannelCount> channels;
};

// Never destroyed: the interrupt thread may still use it while the process
// exits. Initialised before main (at compile time where the compiler can),
// so a use needs no test for a first use.
union TableStorage {
  Table table;
  constexpr TableStorage() : table() {}
  ~TableStorage() {}
};
TableStorage tableStorage;

Table& table() { return tableStorage.table; }

Channel* slot(int number) {
  if (number < 0 || number >= kChannelCount) return nullptr;
  return &table().channels[static_cast<std::size_t>(number)];
}

const platform::Calls& os() { return platform::current(); }

Kind kindOf(int fd, struct stat& status) {
  if (os().fstat(fd, &status) != 0) return Kind::other;
  if (S_ISREG(status.st_mode)) return Kind::diskFile;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return Kind::pipe;
  if (S_ISCHR(status.st_mode)) return Kind::character;
  return Kind::other;
}

// Grows a buffer to hold at least `needed` bytes, keeping its first `keep`.
bool grow(std::unique_ptr<char[]>& data, std::size_t& capacity, std::size_t needed, std::size_t keep, Growth which) {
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

void bindStream(Channel& c, Reserved kind) {
  struct stat status {};
  c.state = State::bound;
  if (kind == Reserved::standardInput || kind == Reserved::consolePair) {
    c.readFd = STDIN_FILENO;
    c.canRead = true;
    c.standardInput = true;
    c.readKind = kindOf(STDIN_FILENO, status);
  }
  if (kind == Reserved::standardOutput || kind == Reserved::consolePair || kind == Reserved::standardError) {
    c.writeFd = kind == Reserved::standardError ? STDERR_FILENO : STDOUT_FILENO;
    c.canWrite = true;
    c.truncatePending = kindOf(c.writeFd, status) == Kind::diskFile;
  }
}

// Channels 5 and 6 are bound by their first use.
void bindOnFirstUse(int number, Channel& c) {
  if (c.state != State::unbound) return;
  if (number == kConsoleInput) {
    c.name = "CONIN$";
    bindStream(c, Reserved::standardInput);
  } else if (number == kConsoleOutput) {
    c.name = "CONOUT$";
    bindStream(c, Reserved::standardOutput);
  }
}

void closeQuietly(Channel& c) {
  if (c.state == State::bound && c.ownsFile) os().close(c.readFd);
}

int openRetrying(const char* path, int flags) {
  for (;;) {
    int fd = os().open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

bool accessRefused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

int openFailure(Channel& c, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case ENAMETOOLONG:
      return kFileNameError;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kPermissionDenied;
    case ENXIO:
    case ENODEV:
      return kNoSuchDevice;
    case EMFILE:
    case ENFILE:
      return kOpenFailure;
    default:
      c.platformError = error;
      return kOpenFailure;
  }
}

bool currentDirectory(std::string& directory) {
  std::size_t size = 4096;
  for (;;) {
    directory.resize(size);
    if (os().getcwd(directory.data(), size) != nullptr) {
      directory.resize(std::strlen(directory.c_str()));
      return true;
    }
    if (errno != ERANGE || size > (1u << 20)) return false;
    size *= 2;
  }
}

bool boundToAnotherChannel(int number, const struct stat& status) {
  for (int other = kReflectionChannel; other <= kOutputChannel; ++other) {
    const Channel& c = *slot(other);
    if (other != number && c.state == State::bound && c.regularFile && c.device == status.st_dev &&
        c.inode == status.st_ino)
      return true;
  }
  return false;
}

// The null device and the terminals (Linux device numbers: 1:3 the null
// device; major 4 the virtual consoles and serial lines, 5 /dev/tty, the
// console and the pseudo-terminal master, 136-143 the pseudo-terminal slaves).
bool nullDeviceOrTerminal(dev_t device) {
  const unsigned kind = major(device);
  return (kind == 1 && minor(device) == 3) || kind == 4 || kind == 5 || (kind >= 136 && kind <= 143);
}

// A FIFO, a socket or a device other than the null device and the terminals
// is opened one way only: a FIFO held open for writing by its own reader
// never reaches end of file, and one held open for reading by its own writer
// never reports a reader that went away.
bool opensOneWay(const std::string& path) {
  struct stat status {};
  if (os().stat(path.c_str(), &status) != 0) return false;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return true;
  return S_ISCHR(status.st_mode) && !nullDeviceOrTerminal(status.st_rdev);
}

using TableLock = std::unique_lock<RecordLock>;

// A missing file is created only for OpenStatus::openOrCreate; for an
// existing-only connection the platform's ENOENT becomes failure 29.
int openByName(int number, Channel& c, const std::string& path, OpenStatus openStatus, TableLock& lock) {
  const int create = openStatus == OpenStatus::openOrCreate ? O_CREAT : 0;
  bool readOnly = false, writeOnly = false;
  int fd = -1;
  if (opensOneWay(path)) {
    writeOnly = number == kOutputChannel;
    readOnly = !writeOnly;
    // A FIFO's open waits for its other end; an interrupt meanwhile must not
    // wait for it. The channel is unbound until the open returns.
    lock.unlock();
    fd = openRetrying(path.c_str(), writeOnly ? O_WRONLY : O_RDONLY);
    const int error = errno;
    lock.lock();
    errno = error;
  } else {
    fd = openRetrying(path.c_str(), O_RDWR | create);
    if (fd < 0 && accessRefused(errno)) {
      readOnly = true;
      fd = openRetrying(path.c_str(), O_RDONLY | create);
    }
  }
  if (fd < 0) return openFailure(c, errno);

  struct stat status {};
  c.readKind = kindOf(fd, status);
  c.regularFile = c.readKind == Kind::diskFile;
  if (c.regularFile) {
    c.device = status.st_dev;
    c.inode = status.st_ino;
    // The same file bound twice: the later channel may only read it.
    if (boundToAnotherChannel(number, status)) readOnly = true;
  }
  c.state = State::bound;
  c.readFd = c.writeFd = fd;
  c.ownsFile = true;
  c.canRead = !writeOnly;
  c.canWrite = !readOnly;
  c.truncatePending = c.regularFile;
  c.positionKnown = c.regularFile;
  return 0;
}

// A write failed after part of the record reached the file: cut the file
// back to where the record began, so it holds whole lines only. The failure
// already being reported is the one that counts; a failed cut adds nothing.
void cutPartialRecord(Channel& c) {
  if (c.positionKnown) (void)os().ftruncate(c.writeFd, c.position);
}

int keepError(Channel& c, int error, int failure) {
  c.platformError = error;
  return failure;
}

// Standard input from a disk file: hand the waiting bytes back to the stream.
void returnWaitingBytes(Channel& c) {
  std::size_t waiting = c.end - c.begin;
  if (!c.standardInput || c.wholeStream || c.readKind != Kind::diskFile || waiting == 0) return;
  if (os().lseek(c.readFd, -static_cast<off_t>(waiting), SEEK_CUR) < 0) return;
  c.end = c.scanned = c.begin;
}

// Hands out the record [start, stop) of the buffer (its LF already passed).
// Inlined into both paths of readRecord: it is part of every record read.
[[gnu::always_inline]] inline int deliver(Channel& c, RecordMode mode, std::size_t start, std::size_t stop,
                                          std::string_view& record) {
  const char* data = c.buffer.get();
  if (mode == RecordMode::fixedField) {
    if (stop > start && data[stop - 1] == '\r') --stop;
  } else {
    while (stop > start && data[stop - 1] == '\r') --stop;
  }
  if (c.standardInput) returnWaitingBytes(c);
  c.recordStart = start;
  c.recordStop = stop;
  // A lone Ctrl-Z ends the file: it is consumed but is not one of its lines.
  if (stop - start == 1 && data[start] == '\x1a') {
    c.last = Last::endOfFile;
    record = {};
    return kEndOfFile;
  }
  ++c.lines;
  c.last = Last::record;
  record = std::string_view(data + start, stop - start);
  return 0;
}

// The channel's slot emptied for a new connection (whatever it held closed),
// or nullptr for a number without a slot. The caller holds the table lock.
Channel* freshSlot(int channel) {
  Channel* slotted = slot(channel);
  if (slotted == nullptr) return nullptr;
  closeQuietly(*slotted);
  *slotted = Channel{};
  return slotted;
}

}  // namespace

int connect(int channel, std::string_view nameField, OpenStatus openStatus) {
  TableLock lock(table().mutex);
  Channel* slotted = freshSlot(channel);
  if (slotted == nullptr) return kOpenFailure;
  Channel& c = *slotted;

  const detail::PreparedName prepared = detail::prepareName(nameField);
  const std::string& name = prepared.name;
  c.name = name;
  if (prepared.tooLong) return kFileNameError;
  if (name.empty()) return kFileNotFound;

  detail::ReservedName reserved = detail::classifyName(name);
  if (reserved.kind != Reserved::none) c.name = reserved.shownAs;
  if (reserved.kind == Reserved::nullDevice) return openByName(channel, c, "/dev/null", openStatus, lock);
  if (reserved.kind != Reserved::none) {
    bindStream(c, reserved.kind);
    return 0;
  }

  std::string directory;
  if (name.front() == '/' || currentDirectory(directory)) {
    std::string absolute = detail::absoluteName(directory, name);
    if (absolute.size() <= detail::kNameLimit) c.name = std::move(absolute);
  }
  return openByName(channel, c, c.name, openStatus, lock);
}

namespace {

int readFailed(Channel& c, int error) {
  c.last = Last::readFailed;
  return keepError(c, error, kReadError);
}

// The read-ahead buffer cannot grow: the line read so far is what the
// location line of the report shows.
int lineTooLong(Channel& c) {
  c.last = Last::unfinished;
  c.recordStart = c.begin;
  c.recordStop = c.end;
  return kNoBufferMemory;
}

// readRecord once the next record is not yet whole in the buffer (or the
// channel is not ready for reading): binds, checks, reads from the platform.
[[gnu::noinline]] int readFromPlatform(int channel, Channel& c, RecordMode mode, std::string_view& record,
                                       TableLock& lock) {
  if (c.state == State::unbound) bindOnFirstUse(channel, c);
  if (c.state != State::bound || !c.canRead) return readFailed(c, EBADF);
  if (!c.buffer && !grow(c.buffer, c.capacity, kReadAheadSize, 0, Growth::readAhead)) return lineTooLong(c);

  std::size_t start = 0, stop = 0;  // the record in the buffer, its LF excluded
  for (;;) {
    const char* data = c.buffer.get();
    const void* lf = std::memchr(data + c.scanned, '\n', c.end - c.scanned);
    if (lf != nullptr) {
      start = c.begin;
      stop = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
      c.begin = c.scanned = stop + 1;
      break;
    }
    c.scanned = c.end;

    if (c.begin != 0) {
      std::memmove(c.buffer.get(), data + c.begin, c.end - c.begin);
      c.end -= c.begin;
      c.scanned = c.end;
      c.begin = 0;
    }
    if (c.end == c.capacity && !grow(c.buffer, c.capacity, c.capacity * 2, c.end, Growth::readAhead))
      return lineTooLong(c);

    // A pipe on standard input is read byte by byte, so nothing behind the
    // record is taken from the next reader of the stream.
    std::size_t want = c.standardInput && !c.wholeStream && c.readKind == Kind::pipe ? 1 : c.capacity - c.end;
    c.positionKnown = false;  // a read moves the position that writes continue from
    int fd = c.readFd;
    char* into = c.buffer.get() + c.end;
    lock.unlock();
    ssize_t got = os().read(fd, into, want);
    int error = errno;
    lock.lock();
    if (c.state != State::bound) return readFailed(c, EBADF);

    if (got < 0 && error == EINTR) continue;
    if (got < 0 && error != EPIPE) return readFailed(c, error);
    if (got <= 0) {
      if (c.end == c.begin) {
        c.last = Last::endOfFile;
        return kEndOfFile;
      }
      start = c.begin;
      stop = c.end;
      c.begin = c.scanned = c.end;
      break;
    }
    c.end += static_cast<std::size_t>(got);
  }
  return deliver(c, mode, start, stop, record);
}

}  // namespace

int readRecord(int channel, RecordMode mode, std::string_view& record) {
  if (channel < 0 || channel >= kChannelCount) {
    record = {};
    return kReadError;
  }
  Table& t = table();
  t.mutex.lock();
  Channel& c = t.channels[static_cast<std::size_t>(channel)];
  // The common case: a channel ready for reading whose next LF is already in
  // the buffer. It locks and unlocks by hand; the other case hands the lock
  // to readFromPlatform, which releases it around the platform's read.
  if (c.state == State::bound && c.canRead && c.buffer) {
    const char* data = c.buffer.get();
    if (const void* lf = std::memchr(data + c.scanned, '\n', c.end - c.scanned); lf != nullptr) {
      const std::size_t start = c.begin;
      const auto stop = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
      c.begin = c.scanned = stop + 1;
      const int result = deliver(c, mode, start, stop, record);
      t.mutex.unlock();
      return result;
    }
  }
  TableLock lock(t.mutex, std::adopt_lock);
  record = {};
  return readFromPlatform(channel, c, mode, record, lock);
}

namespace {

// The checks every record write starts with, under the table lock: 0 with
// the channel, or the failure.
int channelForWrite(int channel, Channel*& writable) {
  Channel* slotted = slot(channel);
  if (slotted == nullptr) return kWriteError;
  Channel& c = *slotted;
  // The channels are about to be closed by whoever ends the run; that caller
  // holds the end of the run, so the failure returned here is never reported.
  if (table().closersWaiting.load() > 0) return kWriteError;
  if (c.state == State::unbound) bindOnFirstUse(channel, c);
  if (c.state != State::bound) return keepError(c, EBADF, kWriteError);
  if (!c.canWrite) return kReadOnlyFile;
  writable = &c;
  return 0;
}

// Hands one record and its CR LF to the platform, and cuts the file behind
// the first record written to it.
int handOver(Channel& c, const char* bytes, std::size_t total) {
  for (std::size_t done = 0; done < total;) {
    ssize_t put = os().write(c.writeFd, bytes + done, std::min(kWritePiece, total - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      const int error = put < 0 ? errno : EIO;
      if (done != 0) cutPartialRecord(c);
      return keepError(c, error, kWriteError);
    }
    done += static_cast<std::size_t>(put);
  }
  c.position += static_cast<off_t>(total);

  if (c.truncatePending) {
    c.truncatePending = false;
    off_t here = os().lseek(c.writeFd, 0, SEEK_CUR);
    if (here < 0 || os().ftruncate(c.writeFd, here) != 0) return keepError(c, errno, kWriteError);
  }
  return 0;
}

}  // namespace

int writeRecord(int channel, std::string_view record) {
  std::lock_guard lock(table().mutex);
  Channel* c = nullptr;
  if (const int failure = channelForWrite(channel, c); failure != 0) return failure;
  std::size_t total = record.size() + 2;
  if (total < record.size() ||
      (total > c->outputCapacity && !grow(c->output, c->outputCapacity, total, 0, Growth::outputRecord)))
    return kRecordOverflow;
  char* bytes = c->output.get();
  if (!record.empty()) std::memcpy(bytes, record.data(), record.size());
  bytes[total - 2] = '\r';
  bytes[total - 1] = '\n';
  return handOver(*c, bytes, total);
}

int writeRecordInPlace(int channel, std::span<char> room, std::size_t length) {
  if (length > room.size() || room.size() - length < kLineEndRoom)
    return writeRecord(channel, std::string_view(room.data(), std::min(length, room.size())));
  std::lock_guard lock(table().mutex);
  Channel* c = nullptr;
  if (const int failure = channelForWrite(channel, c); failure != 0) return failure;
  room[length] = '\r';
  room[length + 1] = '\n';
  return handOver(*c, room.data(), length + kLineEndRoom);
}

CloseResult closeAll() {
  std::unique_lock lock(table().mutex, std::defer_lock);
  ++table().closersWaiting;
  bool locked = lock.try_lock_for(kCloseWait);
  --table().closersWaiting;
  // A record stuck in the platform: leave the files to the process exit.
  if (!locked) return {0, 0};
  CloseResult result{0, 0};
  for (int number = 0; number < kChannelCount; ++number) {
    Channel& c = *slot(number);
    if (c.state != State::bound) continue;
    returnWaitingBytes(c);
    if (c.ownsFile && os().close(c.readFd) != 0 && errno != EINTR && result.failure == 0) {
      c.platformError = errno;
      result = {kCloseError, number};
    }
    c.state = State::closed;
    c.readFd = c.writeFd = -1;
  }
  return result;
}

int connectStandardStream(int channel) {
  TableLock lock(table().mutex);
  Channel* slotted = freshSlot(channel);
  if (slotted == nullptr) return kOpenFailure;
  Channel& c = *slotted;
  const bool output = channel == kOutputChannel;
  c.name = output ? "CONOUT$" : "CONIN$";
  bindStream(c, output ? Reserved::standardOutput : Reserved::standardInput);
  c.wholeStream = true;
  return 0;
}

ReadPosition channelReadPosition(int channel) {
  const Channel* c = slot(channel);
  if (c == nullptr) return {};
  ReadPosition position{c->last, c->lines, {}};
  if (c->last == Last::record || c->last == Last::unfinished)
    position.text = std::string_view(c->buffer.get() + c->recordStart, c->recordStop - c->recordStart);
  return position;
}

std::string_view channelName(int channel) {
  const Channel* c = slot(channel);
  return c == nullptr ? std::string_view{} : std::string_view(c->name);
}

int channelPlatformError(int channel) {
  const Channel* c = slot(channel);
  return c == nullptr ? 0 : c->platformError;
}

bool channelReadsStandardInput(int channel) {
  const Channel* c = slot(channel);
  return c != nullptr && c->standardInput;
}

bool channelIsGivenStream(int channel) {
  const Channel* c = slot(channel);
  return c != nullptr && c->wholeStream;
}

void resetChannels() {
  std::lock_guard lock(table().mutex);
  for (Channel& c : table().channels) {
    closeQuietly(c);
    c = Channel{};
  }
}

}  // namespace beamcorr::textio
