// SPDX-License-Identifier: MIT
// beam_index.cpp - the look-up of the beam entry for a record.
//
// "First entry in file order whose key exceeds x" is answered by a binary
// search over the running maximum of the keys, built once after the table is
// read: that maximum exceeds x at entry k exactly when some key of entries
// 1..k does. It starts at -infinity, which exceeds nothing, and NaN keys leave
// it unchanged, as they match nothing. Only the ordered greater-than of a plain
// scan is used, so -0.0 and +0.0 compare equal and a NaN lookupKey finds no
// entry.
//
// The search runs in two steps: over the block maxima (a few kilobytes, in
// cache) to find the first block whose maximum exceeds x, then inside that
// block. A single search over 100000 entries would wait on a chain of cache
// misses for every record.
#include <algorithm>
#include <limits>

#include "driver/beam_table.h"

namespace beamcorr::driver {
namespace {

// The number of leading elements of a rising sequence that do not exceed x.
// Written as !(m > x) so that a NaN x keeps every element in the prefix.
// Branch-free halving: the look-up keys of consecutive records jump about, so
// a branch per step would be mispredicted half of the time.
std::size_t countNotAbove(std::span<const float> rising, float x) {
  if (rising.empty()) return 0;
  const float* base = rising.data();
  std::size_t length = rising.size();
  while (length > 1) {
    const std::size_t half = length / 2;
    base += !(base[half] > x) ? half : 0;
    length -= half;
  }
  return static_cast<std::size_t>(base - rising.data()) + (!(*base > x) ? 1 : 0);
}

}  // namespace

BeamIndex::BeamIndex(std::span<const float> keys) {
  runningMax_.reserve(keys.size());
  float largest = -std::numeric_limits<float>::infinity();
  for (const float key : keys) {
    if (key > largest) largest = key;
    runningMax_.push_back(largest);
  }
  for (std::size_t end = kIndexBlock; end - kIndexBlock < runningMax_.size(); end += kIndexBlock)
    blockMax_.push_back(runningMax_[std::min(end, runningMax_.size()) - 1]);
}

std::int32_t BeamIndex::entryFor(float lookupKey) const {
  const std::size_t block = countNotAbove(blockMax_, lookupKey);
  if (block == blockMax_.size()) return 0;
  const std::size_t first = block * kIndexBlock;
  const std::size_t length = std::min(kIndexBlock, runningMax_.size() - first);
  const std::size_t position = first + countNotAbove(std::span(runningMax_).subspan(first, length), lookupKey);
  return static_cast<std::int32_t>(position) + 1;
}

}  // namespace beamcorr::driver
