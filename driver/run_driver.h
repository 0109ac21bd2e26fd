// SPDX-License-Identifier: MIT
// run_driver.h - the whole run: the file names and the six passes.
//
// The driver's first act is enterComputeMode (flush-to-zero on). Then the
// three files are connected, the reflection file to channel 1, the beam file
// to channel 2 and the output file to channel 3, in this order, each before
// the next name is taken:
//   - without names given (the console dialogue): on channels 6 and 5, the
//     prompt "input file name (*.fos)", a free-format name read, the
//     connection of channel 1; the same with "input incidnt beam file" for
//     channel 2 and "output file name" for channel 3;
//   - with the three names of the command line (command_line.h): no prompt
//     and no read; each name is put in its 512-character field as it stands
//     (blank-padded) and connected exactly as a typed one (a longer name is
//     connected whole). The name "-" binds the channel to standard input
//     (1, 2) or standard output (3) instead (connectStandardStream).
// A name with anything but blanks behind its 256th character ends the run
// at its connection with "file name specification error" (43).
// The reflection and beam files must exist: a name that names no file ends
// the run at its connection with "file not found" (29) and creates nothing.
// A missing output file is created empty by its connection.
//
// Then the passes, each exactly once, in this order: header copy, count line,
// reflection block (reflection_file.h), beam-table read, scaling and rows
// (beam_table.h), trailer copy. Channel 3 therefore receives the header
// lines, the count line, the block's comment lines, the rows of records 2 to
// reflectionCount, then the trailer lines. With verbose set, the run's summary
// (run_summary.h) then goes to standard error.
//
// Reads of the LineBuffer are reported as lines of channel 1 (the location
// line of report_location.h).
//
// The driver owns all state of the run (RunState), created zeroed before the
// first name is taken. It never calls the operating system and never ends the
// process itself: a statement that fails without a branch for its outcome
// ends the run with its fatal report inside the textio layer.
#pragma once

#include <array>
#include <string_view>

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

// What a run does: the dialogue or the given names, and whether it ends
// with its summary. The default is the dialogue without a summary.
struct RunRequest {
  bool namesGiven = false;
  std::array<std::string_view, 3> names{};  // reflection, beam, output; must outlive the run
  bool verbose = false;
};

// Runs the connections and the six passes; returns when the trailer has been copied.
void runDriver(const RunRequest& request);

}  // namespace beamcorr::driver
