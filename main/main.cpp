// SPDX-License-Identifier: MIT
// main.cpp - the entry of beamcorr, which applies an incident-beam correction
// to a reflection list: hands the driver to the run frame.
#include <cstdio>
#include <span>

#include "driver/command_line.h"
#include "driver/run_driver.h"
#include "textio/frame/run_control.h"

int main(int argc, char** argv) {
  const std::string_view answer =
      beamcorr::driver::optionAnswer(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
  if (!answer.empty()) {
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  return beamcorr::textio::runProgram(beamcorr::driver::runDriver);
}
