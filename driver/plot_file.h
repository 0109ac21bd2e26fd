// SPDX-License-Identifier: MIT
// plot_file.h - the picture of a complete run (--plot FILE.svg): what the run
// hands over and how the file is written.
//
// Nothing here runs unless a picture was asked for. takePlotBeams copies the
// beam table as read (keys, factors, the entries whose read failed) before
// the scaling pass takes the table over; the scaling pass keeps what it did
// to each row (scaleAndWriteRows, its rows). After the trailer copy,
// writePlot draws them (plot_svg.h) with the factor curve of the run's rule:
// for the step rule, the entries its look-up (beam_index.h) can reach, in
// rising key order (the first one found for -infinity, then the first above
// its key, and so on); for --interpolate, the entries read without error,
// joined by straight lines. The dots are the entries read without error,
// the crosses those whose read failed.
//
// The run driver connects the file to channel kPlotChannel exactly as it
// connects the output file to channel 3 (created when missing, replaced from
// its first written line on; "-" is standard output, by its reserved name
// CONOUT$), and writePlot writes the picture there one line per record with
// the character edit, so its lines end in CR LF like every line the program
// writes. Any failure to connect or write ends the run with its fatal report
// for channel kPlotChannel; the output file is complete by then. A name that
// is already bound to another channel (an input file or the output file) is
// connected read only, so the first write ends the run with 47 and the
// other file keeps its content.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "driver/beam_table.h"
#include "driver/scaling_tally.h"

namespace beamcorr::driver {

inline constexpr int kPlotChannel = 4;

struct PlotBeams {
  std::vector<float> keys;
  std::vector<float> factors;
  std::vector<std::int32_t> failedEntries;  // 1-based, rising
  std::int64_t unreadableLines = 0;
};

PlotBeams takePlotBeams(const BeamTable& beams);

// Writes the picture to channel kPlotChannel. reflectionName: as the user
// gave it, "" for standard input; rows: what the scaling pass did to each.
void writePlot(std::string_view reflectionName, const PlotBeams& beams, std::span<const RowRecord> rows,
               ScalingRule rule);

}  // namespace beamcorr::driver
