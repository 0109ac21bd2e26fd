// SPDX-License-Identifier: MIT
// channel_connect.cpp - implements connect and connectStandardStream of
// record_channel.h: a prepared name (channel_name.h) opened, with the
// read-only fallback, the one-way opening of pipes and devices, and the
// failure numbers of a refused open.
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "textio/channels/detail/channel_table.h"
#include "textio/messages/io_messages.h"

namespace beamcorr::textio {
namespace {

using detail::Channel;
using detail::Kind;
using detail::os;
using detail::Reserved;
using detail::State;

int openRetrying(const char* path, int flags) {
  for (;;) {
    const int fd = os().open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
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
      return detail::keepError(c.id, error, kOpenFailure);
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
    const detail::Identity& id = detail::slot(other)->id;
    if (other != number && id.state == State::bound && id.regularFile && id.device == status.st_dev &&
        id.inode == status.st_ino)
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

// A missing file is created only for OpenStatus::openOrCreate; for an
// existing-only connection the platform's ENOENT becomes failure 29.
int openByName(int number, Channel& c, const std::string& path, OpenStatus openStatus) {
  const int create = openStatus == OpenStatus::openOrCreate ? O_CREAT : 0;
  bool readOnly = false, writeOnly = false;
  int fd = -1;
  if (opensOneWay(path)) {
    writeOnly = number != kReflectionChannel && number != kBeamChannel;
    readOnly = !writeOnly;
    // A FIFO's open waits for its other end; an interrupt meanwhile must not
    // wait for it. The channel is unbound until the open returns.
    int error = 0;
    {
      const detail::ReleasedLock released(detail::table().mutex);
      fd = openRetrying(path.c_str(), writeOnly ? O_WRONLY : O_RDONLY);
      error = errno;
    }
    errno = error;
  } else {
    fd = openRetrying(path.c_str(), O_RDWR | create);
    if (fd < 0 && accessRefused(errno)) {
      readOnly = true;
      fd = openRetrying(path.c_str(), O_RDONLY | create);
    }
  }
  if (fd < 0) return openFailure(c, errno);

  detail::Identity& id = c.id;
  struct stat status {};
  id.readKind = detail::kindOf(fd, status);
  id.regularFile = id.readKind == Kind::diskFile;
  if (id.regularFile) {
    id.device = status.st_dev;
    id.inode = status.st_ino;
    // The same file bound twice: the later channel may only read it.
    if (boundToAnotherChannel(number, status)) readOnly = true;
  }
  id.state = State::bound;
  id.readFd = id.writeFd = fd;
  id.ownsFile = true;
  id.canRead = !writeOnly;
  id.canWrite = !readOnly;
  c.out.truncatePending = id.regularFile;
  c.out.positionKnown = id.regularFile;
  return 0;
}

}  // namespace

int connect(int channel, std::string_view nameField, OpenStatus openStatus) {
  const std::lock_guard lock(detail::table().mutex);
  Channel* slotted = detail::freshSlot(channel);
  if (slotted == nullptr) return kOpenFailure;
  Channel& c = *slotted;

  const detail::PreparedName prepared = detail::prepareName(nameField);
  const std::string& name = prepared.name;
  c.id.name = name;
  if (prepared.tooLong) return kFileNameError;
  if (name.empty()) return kFileNotFound;

  const detail::ReservedName reserved = detail::classifyName(name);
  if (reserved.kind != Reserved::none) c.id.name = reserved.shownAs;
  if (reserved.kind == Reserved::nullDevice) return openByName(channel, c, "/dev/null", openStatus);
  if (reserved.kind != Reserved::none) {
    detail::bindStream(c, reserved.kind);
    return 0;
  }

  std::string directory;
  if (name.front() == '/' || currentDirectory(directory)) {
    std::string absolute = detail::absoluteName(directory, name);
    if (absolute.size() <= detail::kNameLimit) c.id.name = std::move(absolute);
  }
  return openByName(channel, c, c.id.name, openStatus);
}

int connectStandardStream(int channel) {
  const std::lock_guard lock(detail::table().mutex);
  Channel* slotted = detail::freshSlot(channel);
  if (slotted == nullptr) return kOpenFailure;
  Channel& c = *slotted;
  const bool output = channel == kOutputChannel;
  c.id.name = output ? "CONOUT$" : "CONIN$";
  detail::bindStream(c, output ? Reserved::standardOutput : Reserved::standardInput);
  c.id.wholeStream = true;
  return 0;
}

}  // namespace beamcorr::textio
