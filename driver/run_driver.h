// SPDX-License-Identifier: MIT
// run_driver.h - the whole run: the console dialogue and the six passes.
//
// The driver's first act is enterComputeMode (flush-to-zero on). Then, on
// channels 6 and 5, the dialogue: the prompt "input file name (*.fos)", a
// free-format name read, the connection of channel 1 to that file; the same
// with "input incidnt beam file" for channel 2 and "output file name" for
// channel 3. The reflection and beam files must exist: a name that names no
// file ends the run at its connection with "file not found" (29) and creates
// nothing. A missing output file is created empty by its connection.
//
// Then the passes, each exactly once, in this order: header copy, count line,
// reflection block (reflection_file.h), beam-table read, scaling and rows
// (beam_table.h), trailer copy. Channel 3 therefore receives the header
// lines, the count line, the block's comment lines, the rows of records 2 to
// reflectionCount, then the trailer lines.
//
// The driver owns all state of the run (RunState), created zeroed before the
// first prompt. It never calls the operating system and never ends the
// process itself: a statement that fails without a branch for its outcome
// ends the run with its fatal report inside the textio layer.
#pragma once

#include <array>

#include "driver/beam_table.h"
#include "driver/reflection_file.h"

namespace beamcorr::driver {

struct RunState {
  std::array<char, kLineLength> reflectionFileName{};
  std::array<char, kLineLength> beamFileName{};
  std::array<char, kLineLength> outputFileName{};
  LineBuffer line{};
  ReflectionTable reflections;
  BeamTable beams;
};

// Runs the dialogue and the six passes; returns when the trailer has been copied.
void runDriver();

}  // namespace beamcorr::driver
