// SPDX-License-Identifier: MIT
// command_line.cpp - implements command_line.h: the options, the operands,
// the usage and version texts.
#include "driver/command_line.h"

#include "textio/frame/program_text.h"

#ifndef BEAMCORR_VERSION
#error "BEAMCORR_VERSION is set by the build from the project version"
#endif

namespace beamcorr::driver {
namespace {

constexpr std::string_view kUsage =
    "Usage: beamcorr [OPTION]... [REFLECTIONS BEAM OUTPUT]\n"
    "\n"
    "Applies an incident-beam correction to a reflection list (*.fos). In the\n"
    "output, the scaled value of every reflection row is multiplied by the\n"
    "factor of the first beam-table entry whose key exceeds the row's look-up\n"
    "key; the header, comment lines and trailer are copied through.\n"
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
    "  --             end the options; what follows are file names\n"
    "\n"
    "Exit status: 0 after a complete run; 2 for a command-line error (or the\n"
    "terminal closed during the dialogue); otherwise the number of the message\n"
    "that ended the run. Files, messages and statuses: man beamcorr.\n";

constexpr std::string_view kVersion = "beamcorr " BEAMCORR_VERSION "\n";

constexpr std::string_view kStandardStream = "-";

}  // namespace

CommandLine readCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (const char* argument : arguments) {
    const std::string_view word = argument != nullptr ? argument : "";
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
    } else if (word == "-v" || word == "--verbose") {
      line.verbose = true;
    } else {
      line.request = CommandLine::Request::usageError;
      line.usageError = "beamcorr: unrecognized option '" + std::string(word) + "'";
      return line;
    }
  }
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

int answerCommandLine(const CommandLine& line) {
  switch (line.request) {
    case CommandLine::Request::help:
      return textio::writeProgramOutput(kUsage);
    case CommandLine::Request::version:
      return textio::writeProgramOutput(kVersion);
    case CommandLine::Request::usageError:
      textio::writeProgramError(line.usageError + "\nTry 'beamcorr --help' for more information.\n");
      return kUsageStatus;
    case CommandLine::Request::run:
      break;
  }
  return 0;
}

RunRequest runRequest(const CommandLine& line) {
  RunRequest request;
  request.verbose = line.verbose;
  if (line.operands.size() == 3) {
    request.namesGiven = true;
    for (std::size_t i = 0; i < 3; ++i) request.names[i] = line.operands[i];
  }
  return request;
}

}  // namespace beamcorr::driver
