// SPDX-License-Identifier: MIT
// command_line.h - the program's arguments: beamcorr [OPTION]... [REFLECTIONS BEAM OUTPUT]
//
// runCommand(arguments) is the program's entry (main passes the arguments
// without the program name) and returns the exit status.
//
// Options, recognised before "--" and anywhere among the operands: -h and
// --help (the usage text on standard output, status 0), --version ("beamcorr
// <version>", status 0), and the run's options (RunOptions, run_driver.h):
// -v and --verbose (the run's summary on standard error after a complete run,
// run_summary.h), --interpolate, --divide and --strict. The first of --help,
// --version and an unrecognised option decides; no run is started for any of
// them. The status of a run is runProgram's (run_control.h), or
// kRefusedStatus when the run asks for it (run_driver.h).
// "--" ends the options: every later argument is an operand, so a file named
// "-x" can be given. A lone "-" is an operand.
//
// Operands: none, and the run is the console dialogue (run_driver.h); exactly
// three, and they are the reflection, beam and output file names, taken
// literally, without prompts and without reading standard input for them.
// "-" is standard input for the reflection or the beam file (not both) and
// standard output for the output file.
//
// A usage error (an unrecognised option, a number of operands other than 0
// and 3, "-" for both input files) starts nothing, writes nothing on standard
// output and exactly two lines on standard error, and returns 2:
//   beamcorr: unrecognized option 'X'
//   beamcorr: expected 3 file names (reflection file, beam file, output file), got N
//   beamcorr: standard input can be only one of the two input files
// (one of them), then "Try 'beamcorr --help' for more information.". When the
// help or version text cannot be written, the status is 1 with
// "beamcorr: write error: <system error text>" on standard error
// (program_text.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_driver.h"

namespace beamcorr::driver {

// The status of a command line the program does not take.
inline constexpr int kUsageStatus = 2;

struct CommandLine {
  enum class Request : unsigned char { run, help, version, usageError };
  Request request = Request::run;
  RunOptions options;
  std::vector<std::string_view> operands;
  std::string usageError;  // the first line of a usage error, without its line end
};

CommandLine readCommandLine(std::span<const char* const> arguments);
int runCommand(std::span<const char* const> arguments);

}  // namespace beamcorr::driver
