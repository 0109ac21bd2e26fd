// SPDX-License-Identifier: MIT
// program_text.cpp - implements program_text.h: whole writes to the standard
// streams through the platform seam.
#include "textio/frame/program_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "textio/platform/platform.h"

namespace beamcorr::textio {
namespace {

// 0, or the errno of the write that failed (EIO for one that wrote nothing).
int writeAll(int stream, std::string_view text) { return platform::writeAll(stream, text.data(), text.size()).error; }

}  // namespace

int writeProgramOutput(std::string_view text) {
  const int error = writeAll(STDOUT_FILENO, text);
  if (error == 0) return 0;
  char reason[256];
  std::string line = "beamcorr: write error: ";
  line += strerror_r(error, reason, sizeof reason);
  line += '\n';
  writeProgramError(line);
  return 1;
}

void writeProgramError(std::string_view text) { (void)writeAll(STDERR_FILENO, text); }

}  // namespace beamcorr::textio
