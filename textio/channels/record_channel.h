// SPDX-License-Identifier: MIT
// record_channel.h - numbered sequential text channels.
//
// A channel is a numbered stream of records (lines). Channels 1, 2 and 3 are
// connected to files by name; channel 5 is the process's standard input and
// channel 6 its standard output, bound at their first use. A record is a byte
// string of any length without its terminator: input records end at LF (CR
// rules below), output records are written followed by CR LF. Bytes are never
// translated.
//
// Every operation ends with a failure number: 0 success, 24 end of file, any
// other value a failure whose message text is in run_control.h. These
// functions never end the process themselves; the statement layers above
// (free_format.h, fixed_field.h) decide between returning a status and the
// fatal report.
//
// connect(channel, nameField, status)
//   Connects a channel (1, 2 or 3 in this system) to the file named by the
//   first 256 characters of nameField (a 512-character field): leading blanks
//   dropped, trailing blanks and NULs dropped, an embedded NUL ending the name.
//   A field with anything but blanks and NULs behind its first 256 characters
//   is refused with 43 before anything is opened or created (the channel is
//   named by the first 256, prepared as above).
//   Reserved names, compared without regard to case: CON and USER bind the
//   console pair (reads from standard input, writes to standard output),
//   CONIN$ standard input, CONOUT$ standard output, ERR standard error, NUL
//   the null device; CON and NUL stay reserved with an extension, the others
//   are ordinary names with one. A reserved name is shown as typed without its
//   extension (USER as CON). Other names are made absolute against the current
//   directory (lexically normalised, symlinks not resolved); that absolute
//   name, when at most 256 characters, is opened and shown in messages,
//   otherwise the prepared name is. With OpenStatus::openOrCreate (the
//   default) a missing file is created empty (0666 less the umask); with
//   OpenStatus::existing a missing file is failure 29 and nothing is created.
//   An existing file is never truncated here. When the file
//   cannot be opened for writing (access denied, read-only medium, busy
//   executable) or is already bound to another of the channels 1-3, the
//   channel is silently connected read only. A name that is a FIFO, a socket
//   or a character device other than the null device and the terminals is
//   opened one way: read only for channels 1 and 2, write only for the
//   others (channel 3, or another channel a caller writes to), never cut.
//   Opening a FIFO waits, as named pipes do, until its other end is opened.
//   Returns 0, 9 (access denied also for reading, or a directory), 29
//   (missing folder, empty name), 30 (other refusals; errno kept unless too
//   many files are open), 42 (no such device) or 43 (name too long, here or
//   for the platform); on failure the channel stays unbound but keeps the
//   attempted name. Connecting a bound channel closes it first.
//
// readRecord(channel, mode, record)
//   Delivers the next record as a ChannelRecord (below): a view into the
//   channel's read-ahead buffer, valid until the next call on the same
//   channel, with a space behind it. The buffer starts at 8192
//   bytes and doubles while a record does not fit. One CR before the LF is
//   removed in fixed-field mode, every CR of the run before the LF in
//   free-format mode; any other CR is data. A record that is a lone Ctrl-Z is
//   consumed and reported as end of file (24), as is the end of the data. A
//   last line without LF is a record. Platform read failure: 39 (errno kept);
//   buffer growth failure: 98. Standard input is never consumed beyond the
//   last record delivered: a pipe is read byte by byte, a disk file in blocks
//   with the position moved back behind the record's LF after each record.
//   Reading an unbound, closed or write-only channel gives 39 (EBADF kept).
//
// writeRecord(channel, record)
//   Appends CR LF and hands the bytes to the platform at once (one write per
//   record, pieces of at most 131072 bytes). The first record written to a
//   disk file (standard output included) cuts the file behind itself, so old
//   content disappears only when the run writes its first line. When a write
//   fails after part of the record reached a disk file opened by connect, the
//   file is cut back to where the record began, so it holds whole lines only
//   (a failure of that cut is not reported). Returns 0, 47
//   (read-only channel, nothing written), 38 (platform write or cut failed,
//   errno kept; also an unbound or closed channel, EBADF) or 66 (the record
//   plus CR LF cannot be held in memory). Nothing is buffered across records.
//   Serialised with closeAll, so an interrupt never tears a record; while a
//   closeAll waits for the record in progress, further records are refused
//   with 38 and nothing written.
//
// writeRecordInPlace(channel, room, length)
//   writeRecord for a record of `length` bytes built at the start of the
//   caller's `room`: when `room` holds kLineEndRoom bytes behind the record,
//   CR LF are put there and the bytes go to the platform from `room`, with no
//   copy; otherwise the record is written as writeRecord writes it. Nothing
//   of `room` beyond those bytes is touched. The same outcomes as
//   writeRecord.
//
// closeAll()
//   Closes every bound channel once (standard streams stay open; standard
//   input from a disk file is moved back over unread bytes). Closed channels
//   stay closed. Returns the first close failure as {28, channel}, or {0, 0}.
//   When another thread holds a record write for more than a few seconds, it
//   leaves the files to the process exit and returns {0, 0}.
//
// connectStandardStream(channel)
//   Binds channel 1 or 2 to the process's standard input, or channel 3 to its
//   standard output, named "CONIN$" and "CONOUT$" as the console channels.
//   Unlike CONIN$ given as a name, the channel is the stream's only reader
//   and takes it to its end: it is read in blocks, a pipe too, and nothing is
//   handed back. Returns 0.
//
// channelReadPosition(channel)
//   Where the reading of a channel stands, for the location line of a fatal
//   report: `line` records delivered so far (a lone Ctrl-Z, which ends the
//   file, is not one), and how the last read ended: a record (its bytes in
//   `text`, valid until the next read of the channel), end of file, a
//   platform failure (39), or a line that did not fit in memory (98; `text`
//   its bytes so far). Reads that handle their outcome are counted the same
//   way.
//
// Channels 5 and 6 are bound by their first read or write and named "CONIN$"
// and "CONOUT$". Every operating-system call goes through the seam of
// textio/platform/platform.h, where tests inject failures.
//
// The implementation, one idea a file: the table of channels and the lock
// that serialises it (detail/channel_table.h, channel_table.cpp: binding the
// standard streams, closeAll, the queries), connecting (channel_connect.cpp,
// with the names of detail/channel_name.h), reading (channel_read.cpp) and
// writing (channel_write.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace beamcorr::textio {

inline constexpr int kReflectionChannel = 1;
inline constexpr int kBeamChannel = 2;
inline constexpr int kOutputChannel = 3;
inline constexpr int kConsoleInput = 5;
inline constexpr int kConsoleOutput = 6;
// Channel number under which reads from a character variable in memory are reported.
inline constexpr int kInternalChannel = -5;
// The bytes a record written in place needs behind it: its CR LF.
inline constexpr std::size_t kLineEndRoom = 2;

// How a read treats the CRs before the LF (see readRecord).
enum class RecordMode : std::uint8_t { fixedField, freeFormat };

// Whether connect creates a missing file (openOrCreate) or refuses it with 29 (existing).
enum class OpenStatus : std::uint8_t { openOrCreate, existing };

// A record as readRecord delivers it: its bytes (text) and, behind them and
// not part of the record, one space: it stands where the record's line end
// was, and the empty record of a failed read has one of its own. A scan of
// the record may so run up to a space without testing for the record's end
// (spaced). Only readRecord makes records with bytes; the view is valid until
// the next read of the channel.
class ChannelRecord {
 public:
  ChannelRecord() = default;
  std::string_view text() const { return {data_, size_}; }
  // The record with the space behind it.
  std::string_view spaced() const { return {data_, size_ + 1}; }

 private:
  friend int readRecord(int channel, RecordMode mode, ChannelRecord& record);
  static constexpr char kSpace[] = " ";
  ChannelRecord(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_ = kSpace;
  std::size_t size_ = 0;
};

struct CloseResult {
  int failure;  // 0 or kCloseError
  int channel;  // the channel whose close failed
};

struct ReadPosition {
  enum class Last : std::uint8_t { none, record, endOfFile, readFailed, unfinished };
  Last last = Last::none;
  std::int64_t line = 0;
  std::string_view text;
};

int connect(int channel, std::string_view nameField, OpenStatus status = OpenStatus::openOrCreate);
int connectStandardStream(int channel);
int readRecord(int channel, RecordMode mode, ChannelRecord& record);
int writeRecord(int channel, std::string_view record);
int writeRecordInPlace(int channel, std::span<char> room, std::size_t length);
CloseResult closeAll();

// The channel's name as shown in messages ("" for a channel never named).
std::string_view channelName(int channel);
// The platform error code (errno) kept by the channel's last failure 30, 38 or 39; 0 if none.
int channelPlatformError(int channel);
ReadPosition channelReadPosition(int channel);
// Whether the channel reads the process's standard input (channel 5, CON, CONIN$).
bool channelReadsStandardInput(int channel);
// Whether connectStandardStream bound the channel.
bool channelIsGivenStream(int channel);

// Forgets every channel after closing their files without reporting; for tests
// that exercise several runs in one process.
void resetChannels();

}  // namespace beamcorr::textio
