// SPDX-License-Identifier: MIT
// plot_file.cpp - implements plot_file.h: the factor curve of the run's rule
// and the picture written line by line.
#include "driver/plot_file.h"

#include <algorithm>
#include <limits>

#include "driver/beam_index.h"
#include "driver/plot_svg.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::driver {
namespace {

PlotEntry entryOf(std::int32_t entry, const PlotBeams& beams) {
  const auto at = static_cast<std::size_t>(entry - 1);
  return {entry, beams.keys[at], beams.factors[at]};
}

// The entries a look-up value can reach by the step rule: each is the first
// above the key of the one before.
std::vector<PlotEntry> reachedEntries(const PlotBeams& beams) {
  const BeamIndex index{std::span<const float>(beams.keys)};
  std::vector<PlotEntry> reached;
  for (std::int32_t k = index.entryFor(-std::numeric_limits<float>::infinity()); k != 0;
       k = index.entryFor(beams.keys[static_cast<std::size_t>(k - 1)]))
    reached.push_back(entryOf(k, beams));
  return reached;
}

}  // namespace

PlotBeams takePlotBeams(const BeamTable& beams) {
  return {beams.beamKey, beams.beamFactor, beams.failedEntries, beams.unreadable.count};
}

void writePlot(std::string_view reflectionName, const PlotBeams& beams, std::span<const RowRecord> rows,
               ScalingRule rule) {
  std::vector<PlotEntry> entries, unreadable;
  auto failed = beams.failedEntries.begin();
  for (std::size_t i = 0; i < beams.keys.size(); ++i) {
    const auto entry = static_cast<std::int32_t>(i + 1);
    const bool readable = failed == beams.failedEntries.end() || *failed != entry;
    if (!readable) ++failed;
    (readable ? entries : unreadable).push_back(entryOf(entry, beams));
  }
  // Interpolation joins the entries read without error, whose keys the run
  // has found to increase.
  const std::vector<PlotEntry> curve = rule.interpolate ? entries : reachedEntries(beams);

  PlotInput input;
  input.reflectionName = reflectionName;
  input.shape = rule.interpolate ? CurveShape::line : CurveShape::steps;
  input.curve = curve;
  input.entries = entries;
  input.unreadable = unreadable;
  input.beamEntries = static_cast<std::int64_t>(beams.keys.size());
  input.unreadableLines = beams.unreadableLines;
  input.rows = rows;
  input.divides = rule.divide;
  const std::string picture = plotSvg(input);

  // One record per line of the picture, written as every copied line is.
  std::string_view rest = picture;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const textio::OutputItem item = textio::OutputItem::of(rest.substr(0, end));
    textio::writeFixed(kPlotChannel, textio::formats::kA, std::span(&item, 1));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

}  // namespace beamcorr::driver
