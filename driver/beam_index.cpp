// beam_index.cpp - the look-up of the beam entry for a record.
//
// "First entry in file order whose key exceeds x" is answered by a binary
// search over the running maximum of the keys, built once after the table is
// read: that maximum exceeds x at entry k exactly when some key of entries
// 1..k does. It starts at -infinity, which exceeds nothing, and NaN keys leave
// it unchanged, as they match nothing. Only the ordered greater-than of a plain
// scan is used, so -0.0 and +0.0 compare equal and a NaN lookupKey finds no
// entry.
#include "driver/beam_table.h"

#include <algorithm>
#include <limits>

namespace beamcorr::driver {

BeamIndex::BeamIndex(std::span<const float> keys) {
  runningMax_.reserve(keys.size());
  float largest = -std::numeric_limits<float>::infinity();
  for (const float key : keys) {
    if (key > largest) largest = key;
    runningMax_.push_back(largest);
  }
}

std::int32_t BeamIndex::entryFor(float lookupKey) const {
  // The running maximum rises, so "does not exceed lookupKey" holds on a
  // prefix of it; find where that prefix ends. Written as !(m > x) so that a
  // NaN lookupKey keeps every position in the prefix. Branch-free halving: the
  // look-up keys of consecutive records jump about, so a branch per step
  // would be mispredicted half of the time.
  const auto notAbove = [lookupKey](float m) { return !(m > lookupKey); };
  std::size_t length = runningMax_.size();
  if (length == 0) return 0;
  const float* base = runningMax_.data();
  while (length > 1) {
    const std::size_t half = length / 2;
    base += notAbove(base[half]) ? half : 0;
    length -= half;
  }
  const std::size_t position = static_cast<std::size_t>(base - runningMax_.data()) + (notAbove(*base) ? 1 : 0);
  return position == runningMax_.size() ? 0 : static_cast<std::int32_t>(position) + 1;
}

}  // namespace beamcorr::driver
