// SPDX-License-Identifier: MIT
// platform.h - the program's seam over the operating system.
//
// Every operating-system call of the program goes through one table of
// function pointers, current(): the record channels' file calls, and the run
// frame's writes to the standard streams, terminal test, signal handling and
// stack trace. It starts as the real calls (system()); a test replaces single
// entries for a while (Override) to make a call fail, return early or record
// its arguments, without changing how the program behaves otherwise. Only the
// channels, the run frame and tests link this layer; the statements and the
// driver cannot include this header.
//
// The record channels: where each call is used and what an injected failure
// becomes:
//   stat       connect, before the open: a name that is a FIFO, a socket or a
//              character device other than the null device and the terminals
//              is opened one way (below). A failure leaves the name a file.
//   open       connect: first O_RDWR, then O_RDONLY after EACCES, EPERM,
//              EROFS or ETXTBSY, both with O_CREAT unless the connection
//              takes existing files only; a one-way name O_RDONLY for
//              channels 1 and 2, O_WRONLY for channel 3. errno of the failing
//              request: ENOENT, ENOTDIR -> 29; ENAMETOOLONG -> 43; EACCES,
//              EPERM, EROFS, EISDIR -> 9; ENXIO, ENODEV -> 42; anything else
//              -> 30 (errno kept, except EMFILE and ENFILE). EINTR is retried.
//   fstat      connect and the first use of channels 5 and 6: the kind of the
//              stream (regular file, pipe or socket, character device) and the
//              device and inode that detect one file bound to two channels.
//              A failure leaves the kind "other device" and nothing else.
//   getcwd     connect: the directory a relative name is resolved against. A
//              failure leaves the prepared name as it stands.
//   read       readRecord: -1 with any errno but EINTR (retried) and EPIPE
//              (end of file) -> 39, errno kept; 0 is end of file.
//   write      writeRecord: pieces of at most 131072 bytes, short counts
//              continued; -1 with any errno but EINTR -> 38, errno kept.
//   lseek      writeRecord: the position at which the first record cuts a
//              disk file (-1 -> 38); readRecord and closeAll: standard input
//              from a disk file moved back behind the last record (a failure
//              keeps the bytes buffered instead).
//   ftruncate  writeRecord, the first record on a disk file: -1 -> 38. Also
//              a write that fails after part of a record reached a file that
//              connect opened: the file is cut back to where the record
//              began (a failure of that cut is not reported).
//   close      closeAll: -1 with any errno but EINTR -> 28 for that channel
//              (every other channel is still closed).
//   mayGrow    asked before a buffer grows: readAhead (the read-ahead buffer
//              of a channel, false -> 98) and outputRecord (the record plus
//              CR LF handed to write, false -> 66). A real allocation failure
//              gives the same numbers.
//
// The run frame:
//   write      also the fatal report to standard error (one call for the
//              whole report, short counts continued, EINTR retried; any other
//              failure drops the rest of the report and changes nothing
//              else: the status stays the message number) and the texts of
//              the command line to standard output and standard error.
//   isatty     start-up: whether standard input is a terminal, for the
//              hang-up rule; asked again when a read of it meets end of
//              file (a terminal that has hung up answers no).
//   descriptorFlags, open, dup2, close
//              start-up: a closed standard stream (descriptorFlags -1 with
//              EBADF) is opened on /dev/null.
//   ignoreSignal
//              start-up: SIGPIPE and SIGXFSZ ignored.
//   signalMask, signalWait, processId
//              the console-event thread: the events blocked in every
//              thread and collected by sigwait in one.
//   backtrace, dladdr
//              the stack trace block of a report (levels and their names).
// endProcess is the one call that ends the process; it is not in the table
// (a test ends a run through the run frame's exit hook instead).
//
// writeAll(fd, bytes, size, piece) is the one loop that hands a whole buffer
// to the table's write: calls of at most `piece` bytes, short counts
// continued, EINTR retried. It returns the bytes written and 0, or the bytes
// written before the failing call and its errno (EIO for a call that wrote
// nothing). The record writes, the fatal report and the program's texts use
// it.
//
// The table is not locked: replace entries only while no run is in progress.
#pragma once

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace beamcorr::textio::platform {

enum class Growth : std::uint8_t { readAhead, outputRecord };

struct Calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* data, std::size_t size);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  char* (*getcwd)(char* buffer, std::size_t size);
  bool (*mayGrow)(Growth buffer, std::size_t bytes);
  // The run frame.
  int (*isatty)(int fd);
  int (*descriptorFlags)(int fd);  // fcntl(fd, F_GETFD)
  int (*dup2)(int from, int to);
  int (*ignoreSignal)(int signal);                                 // 0, or -1 with errno
  int (*signalMask)(int how, const sigset_t* set, sigset_t* old);  // pthread_sigmask: 0 or an error number
  int (*signalWait)(const sigset_t* set, int* signal);             // sigwait: 0 or an error number
  pid_t (*processId)();
  int (*backtrace)(void** levels, int size);
  int (*dladdr)(const void* address, Dl_info* info);
};

// The real operating-system calls (mayGrow always allows).
const Calls& system();
// The calls in use.
Calls& current();

// Ends the process at once with this status: no exit handlers, no flushing.
[[noreturn]] void endProcess(int status);

struct Written {
  std::size_t bytes;
  int error;  // 0, or the errno of the write that failed
};

inline Written writeAll(int fd, const char* bytes, std::size_t size,
                        std::size_t piece = std::numeric_limits<std::size_t>::max()) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = current().write(fd, bytes + done, std::min(piece, size - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return {done, put < 0 ? errno : EIO};
    done += static_cast<std::size_t>(put);
  }
  return {done, 0};
}

// Replaces the table for its lifetime and restores the previous one after.
class Override {
 public:
  explicit Override(const Calls& calls) : saved_(current()) { current() = calls; }
  ~Override() { current() = saved_; }
  Override(const Override&) = delete;
  Override& operator=(const Override&) = delete;

 private:
  Calls saved_;
};

}  // namespace beamcorr::textio::platform
