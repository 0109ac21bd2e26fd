// SPDX-License-Identifier: MIT
// run_summary.h - what a complete run did, in a few lines for a person
// (--verbose), and the lines of --strict.
//
// summaryText gives lines that each begin "beamcorr: " and end in LF:
//   - the block lines read (reflection records, comment lines) and the rows
//     written;
//   - what the block's first line was: a comment line (copied, as a column
//     heading is) or a reflection record, which is never written as a row;
//   - the comment lines after the first, each written also as a row of
//     zeros (only when there are some);
//   - the rows scaled by a non-zero factor, with the rule when it is not the
//     default one;
//   - the rows scaled by 0, with the beam file lines whose factor 0 they took
//     (only when there are some);
//   - the rows left unscaled, with the range of their look-up values and, for
//     --divide, those whose factor was 0 (only when there are some);
//   - the beam entries read, and those made from lines that did not read as
//     two numbers.
// strictText gives one line "beamcorr: strict: ..." for each kind of row or
// beam line that --strict refuses (rows left unscaled, rows scaled by 0, beam
// lines that did not read as two numbers, comment lines written as rows of
// zeros), or "" when there is none. Every list of line numbers holds the first
// kListedLines and then "...".
#pragma once

#include <cstdint>
#include <string>

#include "driver/beam_table.h"
#include "driver/reflection_file.h"
#include "driver/scaling_tally.h"

namespace beamcorr::driver {

struct RunFacts {
  const ReflectionTable& reflections;
  std::int32_t beamEntries;
  const LineList& unreadable;
  const ScalingTally& scaling;
  ScalingRule rule;
};

std::string summaryText(const RunFacts& facts);
std::string strictText(const RunFacts& facts);

}  // namespace beamcorr::driver
