// SPDX-License-Identifier: MIT
// program_text.cpp - implements program_text.h: whole writes to the standard
// streams through the platform seam.
#include "textio/frame/program_text.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "textio/platform/platform.h"

namespace beamcorr::textio {

int writeProgramOutput(std::string_view text) {
  const int error = platform::writeAll(STDOUT_FILENO, text.data(), text.size()).error;
  if (error == 0) return 0;
  char reason[256];
  std::string line = "beamcorr: write error: ";
  line += strerror_r(error, reason, sizeof reason);
  line += '\n';
  writeProgramError(line);
  return 1;
}

void writeProgramError(std::string_view text) { (void)platform::writeAll(STDERR_FILENO, text.data(), text.size()); }

}  // namespace beamcorr::textio
