// SPDX-License-Identifier: MIT
// plot_file.h - the picture of a complete run (--plot FILE.svg): what the run
// hands over and how the file is written.
//
// Nothing here runs unless a picture was asked for. takePlotBeams copies the
// beam table as read (keys, factors, the entries whose read failed) before
// the scaling pass takes the table over. After the trailer copy, writePlot
// works out what the run did from the same look-up the scaling pass uses
// (beam_index.h): for each row 2..reflectionCount, its look-up value and
// whether it was scaled by a non-zero factor, scaled by 0 or left unscaled;
// and the factor curve: the entries the look-up can reach, in rising key
// order (the first one found for -infinity, then the first above its key,
// and so on). plot_svg.h draws them; the dots are the entries read without
// error.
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
#include <string_view>
#include <vector>

#include "driver/beam_table.h"
#include "driver/reflection_file.h"

namespace beamcorr::driver {

inline constexpr int kPlotChannel = 4;

struct PlotBeams {
  std::vector<float> keys;
  std::vector<float> factors;
  std::vector<std::int32_t> unreadableEntries;  // 1-based, rising
  std::int64_t unreadableLines = 0;
};

PlotBeams takePlotBeams(const BeamTable& beams);

// Writes the picture to channel kPlotChannel. reflectionName: as the user
// gave it, "" for standard input.
void writePlot(std::string_view reflectionName, const PlotBeams& beams, const ReflectionTable& reflections);

}  // namespace beamcorr::driver
