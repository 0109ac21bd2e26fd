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
  // Written as !(m > x) so that a NaN lookupKey leaves every position behind.
  const auto found = std::partition_point(runningMax_.begin(), runningMax_.end(),
                                          [lookupKey](float m) { return !(m > lookupKey); });
  if (found == runningMax_.end()) return 0;
  return static_cast<std::int32_t>(found - runningMax_.begin()) + 1;
}

}  // namespace beamcorr::driver
