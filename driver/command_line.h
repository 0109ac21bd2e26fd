// SPDX-License-Identifier: MIT
// command_line.h - the two options of the program: --help and --version.
//
// The run itself takes nothing from its command line: the three file names
// come from standard input. optionAnswer looks at the arguments (without the
// program name) for "--help" or "-h", which ask for the usage text, and for
// "--version", which asks for the line "beamcorr <version>"; the first of
// them decides. It returns the text to write to standard output, after which
// the program ends with status 0 without starting a run, or an empty view
// when no argument asks for anything: the run goes ahead and every argument
// is ignored.
#pragma once

#include <span>
#include <string_view>

namespace beamcorr::driver {

std::string_view optionAnswer(std::span<const char* const> arguments);

}  // namespace beamcorr::driver
