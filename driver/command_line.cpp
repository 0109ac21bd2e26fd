// SPDX-License-Identifier: MIT
// command_line.cpp - implements command_line.h: the usage and version texts.
#include "driver/command_line.h"

#ifndef BEAMCORR_VERSION
#error "BEAMCORR_VERSION is set by the build from the project version"
#endif

namespace beamcorr::driver {
namespace {

constexpr std::string_view kUsage =
    "Usage: beamcorr [--help | --version]\n"
    "\n"
    "Applies an incident-beam correction to a reflection list (*.fos). beamcorr\n"
    "reads three file names from standard input, one per prompt: the reflection\n"
    "file, the incident-beam table and the output file. In the output, the\n"
    "scaled value of every reflection row is multiplied by the factor of the\n"
    "first beam-table entry whose key exceeds the row's look-up key; the header,\n"
    "comment lines and trailer are copied through. Both input files must exist;\n"
    "NUL as the beam file copies the list without correction. A name with\n"
    "blanks or commas is written in quotes: 'my run.fos'.\n"
    "\n"
    "Example:\n"
    "  beamcorr <<EOF\n"
    "  sample.fos\n"
    "  beam.dat\n"
    "  corrected.fos\n"
    "  EOF\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n"
    "Other arguments are ignored.\n"
    "\n"
    "The file layouts, reports and exit statuses are described in man beamcorr.\n";

constexpr std::string_view kVersion = "beamcorr " BEAMCORR_VERSION "\n";

}  // namespace

std::string_view optionAnswer(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    const std::string_view option = argument != nullptr ? argument : "";
    if (option == "--help" || option == "-h") return kUsage;
    if (option == "--version") return kVersion;
  }
  return {};
}

}  // namespace beamcorr::driver
