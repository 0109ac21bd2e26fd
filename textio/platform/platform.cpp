// SPDX-License-Identifier: MIT
// platform.cpp - implements platform.h: the real operating-system calls.
#include "textio/platform/platform.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

namespace beamcorr::textio::platform {
namespace {

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// The wrapper gives the table's open entry one fixed three-argument type, so the mode is always
// passed, even where no file is created.
bool alwaysGrow(Growth, std::size_t) { return true; }
int descriptorFlags(int fd) { return ::fcntl(fd, F_GETFD); }
int ignoreSignal(int signal) { return ::signal(signal, SIG_IGN) == SIG_ERR ? -1 : 0; }

// The initialiser is positional, so its order must follow the members of Calls from open to
// dladdr.
constexpr Calls kSystem{
    openFile, ::read,      ::write,  ::lseek,         ::ftruncate, ::close,      ::fstat,           ::stat,
    ::getcwd, alwaysGrow,  ::isatty, descriptorFlags, ::dup2,      ignoreSignal, ::pthread_sigmask, ::sigwait,
    ::getpid, ::backtrace, ::dladdr,
};

}  // namespace

const Calls& system() { return kSystem; }

Calls& current() {
  // This copy is made on the first call; Override replaces its entries, while system() keeps
  // returning the untouched kSystem.
  static Calls calls = kSystem;
  return calls;
}

// std::_Exit skips exit handlers and the flushing of streams.
void endProcess(int status) { std::_Exit(status); }

}  // namespace beamcorr::textio::platform
