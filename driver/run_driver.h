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
// The options of the scaling (beam_table.h): interpolate takes the factors
// interpolated in the table, divide divides by the factor. With interpolate,
// once the table is read and before any row is written, keys that do not
// increase end the run: the one line
//   beamcorr: NAME:N: beam keys must increase for --interpolate
// on standard error (NAME the beam file's name as reports show it, N the line
// of the first key that does not increase), no report, and runStatus()
// kRefusedStatus. With strict, a complete run that left a row unscaled,
// scaled a row by 0, made an entry from a beam line that did not read as two
// numbers or wrote a row of zeros for a comment line writes its output whole,
// then one line per kind on standard error (run_summary.h, after the summary
// when verbose is set too), and runStatus() is kRefusedStatus.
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

// The status of a run refused by --strict or by keys that do not increase for --interpolate.
inline constexpr int kRefusedStatus = 3;

struct RunOptions {
  bool verbose = false;      // the summary after a complete run
  bool interpolate = false;  // interpolated factors
  bool divide = false;       // divide by the factor
  bool strict = false;       // refuse a run that did not scale every reflection by a factor
};

// What the next run does: the dialogue or the given names, and its options.
// The default is the dialogue without options.
struct RunRequest {
  bool namesGiven = false;
  std::array<std::string_view, 3> names{};  // reflection, beam, output; must outlive the run
  RunOptions options;
};
void requestRun(const RunRequest& request);

// Runs the connections and the six passes; returns when the trailer has been
// copied, or when the table's keys do not increase for --interpolate.
void runDriver();
// The status of the last run that returned: 0, or kRefusedStatus.
int runStatus();

}  // namespace beamcorr::driver
