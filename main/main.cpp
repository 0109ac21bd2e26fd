// SPDX-License-Identifier: MIT
// main.cpp - beamcorr: applies an incident-beam correction to a reflection
// list. Reads the command line (command_line.h) and, when it asks for a run,
// runs the driver (run_driver.h) inside the run frame (run_control.h).
#include <span>

#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "textio/frame/run_control.h"

int main(int argc, char** argv) {
  using namespace beamcorr;
  const driver::CommandLine line =
      driver::readCommandLine(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
  if (line.request != driver::CommandLine::Request::run) return driver::answerCommandLine(line);
  const driver::RunRequest request = driver::runRequest(line);
  int refused = 0;
  const int status = textio::runProgram([&] { refused = driver::runDriver(request); });
  return status != 0 ? status : refused;
}
