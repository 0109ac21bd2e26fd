// SPDX-License-Identifier: MIT
// plot_svg.h - the picture of a run's correction (--plot), as SVG text.
//
// plotSvg(input) returns a self-contained SVG 1.1 document (UTF-8, lines
// ending in LF; no script, no external font, image or style sheet) of a fixed
// size, 820 x 560 pixels, with two panels over one horizontal axis, the
// look-up value (the beam key):
//   - above, the beam factor against the key: the factor curve the run used
//     (PlotInput::curve), a dot for each beam entry read without error
//     (PlotInput::entries) and a cross for each entry whose read failed
//     (PlotInput::unreadable: the key and factor it holds all the same), when
//     the two are kMarkedEntries or fewer;
//   - below, a histogram of the rows' look-up values, each bar stacked by
//     what the run did to its rows (scaling_tally.h): scaled by a non-zero
//     factor, scaled by 0, left unscaled; the zero rows of comment lines hold
//     no reflection and are counted in the title, not drawn;
//   - behind both, a shaded band over each range of look-up values whose rows
//     (neighbours in the order of their look-up values, with no key of the
//     curve between them) were all left unscaled, or all scaled by 0;
//   - round ticks (plot_axis.h) and axis titles, a legend, and a title that
//     names the reflection file and gives the counts.
// The horizontal axis covers every finite look-up value and every finite
// key; rows whose look-up value is NaN or infinite are counted, not drawn.
// The vertical factor axis always holds 0. Every text taken from the run (the
// file name) is escaped, and bytes that are not UTF-8 or are control
// characters are shown as U+FFFD, so the document is well-formed XML for any
// name.
//
// The size of the document does not grow with the input: a curve of up to
// kExactPieces pieces is drawn exactly, a longer one by the lowest and the
// highest factor within each pixel column; the histogram has at most about
// 150 bars; the shaded bands are merged where they meet. So a table and a
// reflection list of 10^5 entries each give a picture of a few tens of KB.
//
// Reading the picture back (tests, scripts): the panels are groups with the
// ids "factor-panel" and "row-panel" whose attributes data-x-from, data-x-to,
// data-left, data-right (and data-y-from, data-y-to, data-top, data-bottom)
// give the values at the panel's edges and their pixel positions; the curve
// is the path with id "factor-curve" and class "exact" or "per-pixel"; the
// bars are the rects of the group "histogram", one per non-empty outcome of
// each bin, with data-bin, data-count and a class naming the outcome; the
// dots are the circles of the group "entries" and the crosses the paths of
// the group "unreadable-entries", each with data-entry, the entry's 1-based
// position in the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/scaling_tally.h"

namespace beamcorr::driver {

inline constexpr std::size_t kExactPieces = 2000;
inline constexpr std::size_t kMarkedEntries = 400;

// A beam entry: its 1-based position in the table, key and factor.
struct PlotEntry {
  std::int32_t entry = 0;
  float key = 0.0f;
  float factor = 0.0f;
};

// How the factor runs between the curve's entries.
//   steps: the first entry's factor holds below its key, entry i's from the
//          key of entry i-1 up to (not including) its own key: the entries
//          the look-up can reach, in rising key order.
//   line:  the first entry's factor holds below its key, then a straight
//          line joins the entries, whose keys rise.
// Above the last key there is no factor (the rows there are left unscaled).
enum class CurveShape : unsigned char { steps, line };

struct PlotInput {
  std::string_view reflectionName;  // as the user gave it; "" for standard input
  CurveShape shape = CurveShape::steps;
  std::span<const PlotEntry> curve;
  std::span<const PlotEntry> entries;     // read without error, file order
  std::span<const PlotEntry> unreadable;  // whose read failed, file order
  std::int64_t beamEntries = 0;           // entries of the table, unreadable lines included
  std::int64_t unreadableLines = 0;
  std::span<const RowRecord> rows;  // every row written, with what the run did to it
  bool divides = false;             // the factor divides the scaled value (else multiplies)
};

std::string plotSvg(const PlotInput& input);

}  // namespace beamcorr::driver
