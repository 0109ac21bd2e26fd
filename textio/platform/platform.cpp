// SPDX-License-Identifier: MIT
// platform.cpp - the real operating-system calls behind the record layer.
#include "textio/platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

namespace beamcorr::textio::platform {
namespace {

int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
bool alwaysGrow(Growth, std::size_t) { return true; }

constexpr Calls kSystem{
    openFile, ::read, ::write, ::lseek, ::ftruncate, ::close, ::fstat, ::stat, ::getcwd, alwaysGrow,
};

}  // namespace

const Calls& system() { return kSystem; }

Calls& current() {
  static Calls calls = kSystem;
  return calls;
}

}  // namespace beamcorr::textio::platform
