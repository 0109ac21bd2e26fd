// SPDX-License-Identifier: MIT
// main.cpp - beamcorr: applies an incident-beam correction to a reflection
// list. The command line and the run are the driver's (command_line.h).
#include <span>

#include "driver/command_line.h"

int main(int argc, char** argv) {
  return beamcorr::driver::runCommand(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
}
