// SPDX-License-Identifier: MIT
// run_driver.cpp - implements run_driver.h: the dialogue and the order of the passes.
#include "driver/run_driver.h"

#include <string_view>
#include <utility>

#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/statements/free_format.h"

namespace beamcorr::driver {
namespace {

// Prompts on channel 6, reads one name from channel 5 into the field and
// connects the channel to it; any failure ends the run.
void askAndConnect(std::string_view prompt, std::array<char, kLineLength>& name, int channel,
                   textio::OpenStatus status) {
  textio::writeFree(textio::kConsoleOutput, prompt);
  const textio::FreeItem item = textio::FreeItem::character(name.data(), name.size());
  textio::readFree(textio::kConsoleInput, std::span(&item, 1), false, false);
  if (const int failure = textio::connect(channel, std::string_view(name.data(), name.size()), status); failure != 0)
    textio::fatalChannelError(failure, channel);
}

}  // namespace

void runDriver() {
  textio::enterComputeMode();
  RunState state;

  // A mistyped input name must end the run, not create an empty file and
  // pass for a run without correction; the output file is created as needed.
  askAndConnect("input file name (*.fos)", state.reflectionFileName, textio::kReflectionChannel,
                textio::OpenStatus::existing);
  askAndConnect("input incidnt beam file", state.beamFileName, textio::kBeamChannel, textio::OpenStatus::existing);
  askAndConnect("output file name", state.outputFileName, textio::kOutputChannel, textio::OpenStatus::openOrCreate);

  copyHeader(state.line);
  copyCountLine(state.line, state.reflections);
  readBlock(state.line, state.reflections);
  readBeamTable(state.beams);
  scaleAndWriteRows(std::move(state.beams), state.reflections);
  copyTrailer(state.line);
}

}  // namespace beamcorr::driver
