// SPDX-License-Identifier: MIT
// command_line.cpp - implements command_line.h: the options, the operands,
// the usage and version texts.
#include "driver/command_line.h"

#include "driver/run_driver.h"
#include "textio/frame/program_text.h"
#include "textio/frame/run_control.h"

#ifndef BEAMCORR_VERSION
#error "BEAMCORR_VERSION is set by the build from the project version"
#endif

namespace beamcorr::driver {
namespace {

// Written whole on standard output by runCommand for -h or --help. Its option list and exit
// statuses restate kRunFlags, kUsageStatus and the run's statuses, so a change to any of them is
// made here as well.
constexpr std::string_view kUsage =
    "Usage: beamcorr [OPTION]... [REFLECTIONS BEAM OUTPUT]\n"
    "\n"
    "Applies an incident-beam correction to a reflection list (*.fos). By default\n"
    "the scaled value of every reflection row is multiplied by a factor from the\n"
    "second column of the beam table (--divide divides by it): the factor of the\n"
    "first entry whose key, in the first column, exceeds the row's look-up key\n"
    "(--interpolate interpolates between the keys). The header, comment lines and\n"
    "trailer are copied through.\n"
    "\n"
    "With three file names (the reflection file, the incident-beam table and\n"
    "the output file) beamcorr runs on them without asking; '-' is standard\n"
    "input for one of the two input files, standard output for the output\n"
    "file. Without file names it asks for them, one per prompt, and reads them\n"
    "from standard input; there a name with blanks or commas is written in\n"
    "quotes: 'my run.fos'. Both input files must exist; NUL as the beam file\n"
    "copies the list without correction.\n"
    "\n"
    "Examples:\n"
    "  beamcorr sample.fos beam.dat corrected.fos\n"
    "  beamcorr --interpolate --strict sample.fos beam.dat corrected.fos\n"
    "  beamcorr - beam.dat - < sample.fos > corrected.fos\n"
    "  beamcorr <<EOF\n"
    "  sample.fos\n"
    "  beam.dat\n"
    "  corrected.fos\n"
    "  EOF\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "  -v, --verbose  after a complete run, write a summary to standard error\n"
    "  --interpolate  interpolate the factor linearly between the two keys around\n"
    "                 the look-up key (the keys must increase)\n"
    "  --divide       divide by the factor instead of multiplying\n"
    "  --strict       end with status 3 after a complete run that left a row\n"
    "                 unscaled, scaled a row by 0, took a beam line that is not\n"
    "                 two numbers or wrote a comment line as a row of zeros\n"
    "  --             end the options; what follows are file names\n"
    "\n"
    "Exit status: 0 after a complete run; 1 when this text or the version cannot\n"
    "be written, or after SIGQUIT; 2 for a command-line error, or after SIGHUP or\n"
    "the terminal closed during the dialogue; 3 when --strict refuses a run or\n"
    "the beam keys do not increase for --interpolate; 130 after control-C\n"
    "(SIGINT); 141 when the output is '-' and its reader went away; 143 after\n"
    "SIGTERM; otherwise the number of the message that ended the run. Files,\n"
    "messages and statuses: man beamcorr.\n";

// Adjacent literals join at compile time, so BEAMCORR_VERSION must expand to a string literal.
constexpr std::string_view kVersion = "beamcorr " BEAMCORR_VERSION "\n";

// The operand that names standard input or standard output. It is compared only with the first two
// operands, so one input file and the output may both be "-".
constexpr std::string_view kStandardStream = "-";

// The options that set a run option, by their names.
struct RunFlag {
  // findRunFlag skips an empty short name, so "" is never matched as a flag.
  std::string_view shortName;  // "" when there is none
  std::string_view longName;
  // readCommandLine sets the option through this member pointer. Nothing clears it, so giving a
  // flag twice has the same effect as giving it once.
  bool RunOptions::*option;
};
// A new boolean run option needs only a row here (and a line in kUsage); help and version are
// matched before this table is searched.
constexpr RunFlag kRunFlags[] = {
    {"-v", "--verbose", &RunOptions::verbose},
    {"", "--interpolate", &RunOptions::interpolate},
    {"", "--divide", &RunOptions::divide},
    {"", "--strict", &RunOptions::strict},
};

// A linear scan for an exact match, with no abbreviations: "--interp" is an unrecognised option.
// It returns a pointer into kRunFlags, or nullptr.
const RunFlag* findRunFlag(std::string_view word) {
  for (const RunFlag& flag : kRunFlags)
    if (word == flag.longName || (!flag.shortName.empty() && word == flag.shortName)) return &flag;
  return nullptr;
}

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  // Set by the first "--"; after it, a second "--" is an operand.
  bool optionsEnded = false;
  for (const char* argument : arguments) {
    const std::string_view word = argument != nullptr ? argument : "";
    // "", a lone "-" and any word not starting with '-' are operands, so options may follow
    // operands: "a -v b c" gives the operands a, b and c, with verbose set.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      line.operands.push_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "-h" || word == "--help") {
      line.request = CommandLine::Request::help;
      return line;
    } else if (word == "--version") {
      line.request = CommandLine::Request::version;
      return line;
    } else if (const RunFlag* flag = findRunFlag(word); flag != nullptr) {
      line.options.*(flag->option) = true;
    } else {
      line.request = CommandLine::Request::usageError;
      // Kept without a line end; runCommand appends "\n" and the hint line.
      line.usageError = "beamcorr: unrecognized option '" + std::string(word) + "'";
      return line;
    }
  }
  // The operand count is judged only after every argument is scanned. Zero operands means the
  // dialogue and three means names; two, for example, gives "got 2".
  if (!line.operands.empty() && line.operands.size() != 3) {
    line.request = CommandLine::Request::usageError;
    line.usageError = "beamcorr: expected 3 file names (reflection file, beam file, output file), got " +
                      std::to_string(line.operands.size());
  } else if (line.operands.size() == 3 && line.operands[0] == kStandardStream && line.operands[1] == kStandardStream) {
    line.request = CommandLine::Request::usageError;
    line.usageError = "beamcorr: standard input can be only one of the two input files";
  }
  return line;
}

int runCommand(std::span<const char* const> arguments) {
  const CommandLine line = readCommandLine(arguments);
  switch (line.request) {
    case CommandLine::Request::help:
      // The status of the write is the exit status: 0, or 1 when the text cannot be written.
      return textio::writeProgramOutput(kUsage);
    case CommandLine::Request::version:
      return textio::writeProgramOutput(kVersion);
    case CommandLine::Request::usageError:
      textio::writeProgramError(line.usageError + "\nTry 'beamcorr --help' for more information.\n");
      return kUsageStatus;
    case CommandLine::Request::run:
      break;
  }
  RunRequest request;
  request.options = line.options;
  // With no operands, namesGiven stays false and the run asks for the names.
  if (line.operands.size() == 3) {
    request.namesGiven = true;
    for (std::size_t i = 0; i < 3; ++i) request.names[i] = line.operands[i];
  }
  requestRun(request);
  const int status = textio::runProgram(runDriver);
  // A nonzero status from runProgram, such as a fatal message number or a signal status, wins. The
  // run's own status, such as kRefusedStatus, applies only after runProgram returns 0.
  return status != 0 ? status : runStatus();
}

}  // namespace beamcorr::driver
