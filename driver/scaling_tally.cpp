// SPDX-License-Identifier: MIT
// scaling_tally.cpp - implements scaling_tally.h: the count of the rows' outcomes.
#include "driver/scaling_tally.h"

#include <utility>

namespace beamcorr::driver {

// The span is a view of the table's comment positions, so that vector must outlive the tally and
// stay unchanged while rows are counted.
ScalingTally::ScalingTally(std::int64_t firstBlockLine, std::span<const std::int32_t> commentPositions,
                           std::vector<std::int64_t> beamLines)
    : firstBlockLine_(firstBlockLine), commentPositions_(commentPositions), beamLines_(std::move(beamLines)) {
  // Position 1 is never a row.
  while (nextComment_ < commentPositions_.size() && commentPositions_[nextComment_] < 2) ++nextComment_;
}

// nextComment_ walks the rising comment positions once as j rises, so a comment position takes
// precedence over the given outcome and is counted only as a comment row, never as scaled or
// unscaled.
RowOutcome ScalingTally::count(std::int32_t j, RowOutcome outcome, float lookupKey, const FactorChoice& choice) {
  if (nextComment_ < commentPositions_.size() && commentPositions_[nextComment_] == j) {
    ++nextComment_;
    commentRows.add(lineOf(j));
    return RowOutcome::commentRow;
  }
  switch (outcome) {
    case RowOutcome::scaled:
      ++rowsScaled;
      break;
    case RowOutcome::scaledByZero:
      rowsByZero.add(lineOf(j));
      noteZeroFactor(choice);
      break;
    case RowOutcome::unscaled:
      rowsUnscaled.add(lineOf(j));
      if (choice.entry != 0) {  // a factor of 0 that --divide does not divide by
        ++unscaledByZero;
        noteZeroFactor(choice);
      } else if (lookupKey == lookupKey) {  // no factor, and not NaN
        // The first ranged key sets both bounds instead of being compared with the initial 0.0:
        // keys 3 then 1 give lowest 1 and highest 3.
        const bool first = rowsRanged++ == 0;
        if (first || lookupKey < lowestUnscaled) lowestUnscaled = lookupKey;
        if (first || lookupKey > highestUnscaled) highestUnscaled = lookupKey;
      }
      break;
    case RowOutcome::commentRow:
      break;
  }
  return outcome;
}

// Both sides of an interpolated factor are noted; an entry of 0 or one beyond beamLines_ is
// skipped, and the set keeps each line once.
void ScalingTally::noteZeroFactor(const FactorChoice& choice) {
  for (const std::int32_t entry : {choice.entry, choice.partner}) {
    const auto k = static_cast<std::size_t>(entry);
    if (entry > 0 && k <= beamLines_.size()) zeroFactorLines.insert(beamLines_[k - 1]);
  }
}

}  // namespace beamcorr::driver
