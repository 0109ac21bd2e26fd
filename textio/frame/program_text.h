// SPDX-License-Identifier: MIT
// program_text.h - text the program writes on its standard streams besides
// the run's channels: the answers to its options, its usage errors and the
// run's summary.
//
// writeProgramOutput(text) hands the text to standard output, and
// writeProgramError(text) to standard error, through the platform seam
// (platform.h), short writes continued and EINTR retried. Nothing is
// buffered: the text has reached the platform when the call returns. These
// may be called before the run starts (no standard stream is then replaced
// yet, so a closed standard output is seen as such).
//
// writeProgramOutput returns 0 when all of the text was written. Otherwise it
// writes "beamcorr: write error: <system error text>" and LF to standard
// error and returns 1, the status a command ends with when its answer cannot
// be written (a full or closed standard output). writeProgramError has
// nowhere to report its own failure and returns nothing.
#pragma once

#include <string_view>

namespace beamcorr::textio {

int writeProgramOutput(std::string_view text);
void writeProgramError(std::string_view text);

}  // namespace beamcorr::textio
