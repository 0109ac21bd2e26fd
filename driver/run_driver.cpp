// SPDX-License-Identifier: MIT
// run_driver.cpp - implements run_driver.h: the names, the connections and
// the order of the passes.
#include "driver/run_driver.h"

#include <algorithm>
#include <utility>

#include "driver/plot_file.h"
#include "driver/run_summary.h"
#include "textio/channels/record_channel.h"
#include "textio/frame/program_text.h"
#include "textio/frame/report_location.h"
#include "textio/frame/run_control.h"
#include "textio/statements/free_format.h"

namespace beamcorr::driver {
namespace {

using NameField = std::array<char, kLineLength>;

RunRequest request;

constexpr std::string_view kStandardStream = "-";

void connectOrEnd(NameField& name, int channel, textio::OpenStatus status) {
  if (const int failure = textio::connect(channel, std::string_view(name.data(), name.size()), status); failure != 0)
    textio::fatalChannelError(failure, channel);
}

// Prompts on channel 6, reads one name from channel 5 into the field and
// connects the channel to it; any failure ends the run.
void askAndConnect(std::string_view prompt, NameField& name, int channel, textio::OpenStatus status) {
  textio::writeFree(textio::kConsoleOutput, prompt);
  const textio::FreeItem item = textio::FreeItem::character(name.data(), name.size());
  textio::readFree(textio::kConsoleInput, std::span(&item, 1), false, false);
  connectOrEnd(name, channel, status);
}

// A name of the command line: put in the field as it stands, blank-padded,
// then connected as a typed one; "-" is the standard stream.
void takeAndConnect(std::string_view given, NameField& name, int channel, textio::OpenStatus status) {
  if (given == kStandardStream) {
    textio::connectStandardStream(channel);
    return;
  }
  const std::size_t length = std::min(given.size(), name.size());
  std::copy_n(given.data(), length, name.begin());
  std::fill(name.begin() + static_cast<std::ptrdiff_t>(length), name.end(), ' ');
  connectOrEnd(name, channel, status);
}

// The reflection file's name for the picture's title: as given, or as
// typed (up to a NUL, without the blanks around it); "" for standard input.
std::string_view reflectionName(const NameField& typed) {
  if (request.namesGiven) return request.names[0] == kStandardStream ? std::string_view() : request.names[0];
  std::string_view name(typed.data(), typed.size());
  name = trimmed(name.substr(0, name.find('\0')));
  return name.substr(std::min(name.find_first_not_of(' '), name.size()));
}

}  // namespace

void requestRun(const RunRequest& next) { request = next; }

void runDriver() {
  textio::enterComputeMode();
  RunState state;
  textio::reportInternalReadsAsLinesOf(textio::kReflectionChannel);

  // A mistyped input name must end the run, not create an empty file and
  // pass for a run without correction; the output file is created as needed.
  constexpr auto existing = textio::OpenStatus::existing;
  constexpr auto openOrCreate = textio::OpenStatus::openOrCreate;
  if (request.namesGiven) {
    takeAndConnect(request.names[0], state.reflectionFileName, textio::kReflectionChannel, existing);
    takeAndConnect(request.names[1], state.beamFileName, textio::kBeamChannel, existing);
    takeAndConnect(request.names[2], state.outputFileName, textio::kOutputChannel, openOrCreate);
  } else {
    askAndConnect("input file name (*.fos)", state.reflectionFileName, textio::kReflectionChannel, existing);
    askAndConnect("input incidnt beam file", state.beamFileName, textio::kBeamChannel, existing);
    askAndConnect("output file name", state.outputFileName, textio::kOutputChannel, openOrCreate);
  }

  copyHeader(state.line);
  copyCountLine(state.line, state.reflections);
  readBlock(state.line, state.reflections);
  readBeamTable(state.beams);
  const std::int32_t beamEntries = state.beams.beamCount;
  const UnreadableLines unreadable = state.beams.unreadable;
  const bool picture = !request.plotName.empty();
  const PlotBeams plotBeams = picture ? takePlotBeams(state.beams) : PlotBeams{};
  const ScalingTally scaling = scaleAndWriteRows(std::move(state.beams), state.reflections);
  copyTrailer(state.line);
  if (picture) {
    // The reserved name of standard output, so "-" is connected as any name.
    takeAndConnect(request.plotName == kStandardStream ? "CONOUT$" : request.plotName, state.plotFileName, kPlotChannel,
                   openOrCreate);
    writePlot(reflectionName(state.reflectionFileName), plotBeams, state.reflections);
  }
  if (request.verbose) textio::writeProgramError(summaryText(state.reflections, beamEntries, unreadable, scaling));
}

}  // namespace beamcorr::driver
