// SPDX-License-Identifier: MIT
// plot_file.cpp - implements plot_file.h: the run's rows and factor curve
// for the picture, and the picture written line by line.
#include "driver/plot_file.h"

#include <algorithm>
#include <limits>

#include "driver/beam_index.h"
#include "driver/plot_svg.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::driver {
namespace {

PlotOutcome outcomeOf(std::int32_t entry, const std::vector<float>& factors) {
  if (entry == 0) return PlotOutcome::unscaled;
  return factors[static_cast<std::size_t>(entry - 1)] == 0.0f ? PlotOutcome::scaledByZero : PlotOutcome::scaled;
}

PlotEntry entryOf(std::int32_t entry, const PlotBeams& beams) {
  const auto at = static_cast<std::size_t>(entry - 1);
  return {entry, beams.keys[at], beams.factors[at]};
}

}  // namespace

PlotBeams takePlotBeams(const BeamTable& beams) {
  return {beams.beamKey, beams.beamFactor, beams.unreadable.entries, beams.unreadable.count};
}

void writePlot(std::string_view reflectionName, const PlotBeams& beams, const ReflectionTable& reflections) {
  const BeamIndex index{std::span<const float>(beams.keys)};

  // The entries a look-up value can reach: each is the first above the key of the one before.
  std::vector<PlotEntry> curve;
  for (std::int32_t k = index.entryFor(-std::numeric_limits<float>::infinity()); k != 0;
       k = index.entryFor(beams.keys[static_cast<std::size_t>(k - 1)]))
    curve.push_back(entryOf(k, beams));

  std::vector<PlotEntry> entries, unreadable;
  auto failed = beams.unreadableEntries.begin();
  for (std::size_t i = 0; i < beams.keys.size(); ++i) {
    const auto entry = static_cast<std::int32_t>(i + 1);
    const bool readable = failed == beams.unreadableEntries.end() || *failed != entry;
    if (!readable) ++failed;
    (readable ? entries : unreadable).push_back(entryOf(entry, beams));
  }

  std::vector<PlotRow> rows;
  const std::int32_t count = reflections.reflectionCount;
  if (count > 1) rows.reserve(static_cast<std::size_t>(count - 1));
  for (std::int32_t j = 2; j <= count; ++j) {
    const float lookup = reflections.values(static_cast<std::size_t>(j))[kLookupKey];
    rows.push_back({lookup, outcomeOf(index.entryFor(lookup), beams.factors)});
  }

  PlotInput input;
  input.reflectionName = reflectionName;
  input.curve = curve;
  input.entries = entries;
  input.unreadable = unreadable;
  input.beamEntries = static_cast<std::int64_t>(beams.keys.size());
  input.unreadableLines = beams.unreadableLines;
  input.rows = rows;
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
