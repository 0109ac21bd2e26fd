// SPDX-License-Identifier: MIT
// run_driver.cpp - implements run_driver.h: the names, the connections and
// the order of the passes.
#include "driver/run_driver.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/beam_interpolation.h"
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

constexpr std::string_view kStandardStream = "-";

void connectOrEnd(std::string_view name, int channel, textio::OpenStatus status) {
  if (const int failure = textio::connect(channel, name, status); failure != 0)
    textio::fatalChannelError(failure, channel);
}

// Prompts on channel 6, reads one name from channel 5 into the field and
// connects the channel to it; any failure ends the run.
void askAndConnect(std::string_view prompt, NameField& name, int channel, textio::OpenStatus status) {
  textio::writeFree(textio::kConsoleOutput, prompt);
  const textio::FreeItem item = textio::FreeItem::character(name.data(), name.size());
  textio::readFree(textio::kConsoleInput, std::span(&item, 1), false, false);
  connectOrEnd(std::string_view(name.data(), name.size()), channel, status);
}

// A name of the command line: put in the field as it stands, blank-padded,
// then connected as a typed one; "-" is the standard stream. A name longer
// than the field is connected whole, so that what stands behind the field
// is refused as too long rather than dropped.
void takeAndConnect(std::string_view given, NameField& name, int channel, textio::OpenStatus status) {
  if (given == kStandardStream) {
    textio::connectStandardStream(channel);
    return;
  }
  const std::size_t length = std::min(given.size(), name.size());
  std::copy_n(given.data(), length, name.begin());
  std::fill(name.begin() + static_cast<std::ptrdiff_t>(length), name.end(), ' ');
  connectOrEnd(given.size() > name.size() ? given : std::string_view(name.data(), name.size()), channel, status);
}

// The reflection file's name for the picture's title: as given, or as
// typed (up to a NUL, without the blanks around it); "" for standard input.
std::string_view reflectionName(const RunRequest& request, const NameField& typed) {
  if (request.namesGiven) return request.names[0] == kStandardStream ? std::string_view() : request.names[0];
  std::string_view name(typed.data(), typed.size());
  name = trimmed(name.substr(0, name.find('\0')));
  return name.substr(std::min(name.find_first_not_of(' '), name.size()));
}

}  // namespace

int runDriver(const RunRequest& request) {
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
  readBlock(state.reflections);
  const RunOptions& options = request.options;
  const bool picture = !options.plotName.empty();
  const bool counts = options.verbose || options.strict || picture;
  readBeamTable(state.beams, counts || options.interpolate);
  if (options.interpolate) {
    if (const std::int64_t line = disorderedKeyLine(state.beams); line != 0) {
      textio::writeProgramError("beamcorr: " + std::string(textio::channelName(textio::kBeamChannel)) + ":" +
                                std::to_string(line) + ": beam keys must increase for --interpolate\n");
      return kRefusedStatus;
    }
  }
  const std::int32_t beamEntries = state.beams.beamCount;
  const LineList unreadable = state.beams.unreadable;
  const ScalingRule rule{options.interpolate, options.divide};
  const PlotBeams plotBeams = picture ? takePlotBeams(state.beams) : PlotBeams{};
  std::vector<RowRecord> rows;
  const std::optional<ScalingTally> scaling =
      scaleAndWriteRows(std::move(state.beams), state.reflections, rule, counts, picture ? &rows : nullptr);
  copyTrailer(state.line);
  if (picture) {
    // The reserved name of standard output, so "-" is connected as any name.
    takeAndConnect(options.plotName == kStandardStream ? "CONOUT$" : options.plotName, state.plotFileName, kPlotChannel,
                   openOrCreate);
    writePlot(reflectionName(request, state.reflectionFileName), plotBeams, rows, rule);
  }
  if (!scaling) return 0;
  const RunFacts facts{state.reflections, beamEntries, unreadable, *scaling, rule};
  if (options.verbose) textio::writeProgramError(summaryText(facts));
  if (options.strict) {
    if (const std::string refused = strictText(facts); !refused.empty()) {
      textio::writeProgramError(refused);
      return kRefusedStatus;
    }
  }
  return 0;
}

}  // namespace beamcorr::driver
