// SPDX-License-Identifier: MIT
// beam_index.cpp - implements beam_index.h: the look-up of the beam entry for a record.
//
// "First entry in file order whose key exceeds x" is answered by a binary
// search over the running maximum of the keys, built once after the table is
// read: that maximum exceeds x at entry k exactly when some key of entries
// 1..k does. It starts at -infinity, which exceeds nothing, and NaN keys leave
// it unchanged, as they match nothing. Only the ordered greater-than of a plain
// scan is used, so -0.0 and +0.0 compare equal and a NaN lookupKey finds no
// entry.
//
// The search runs in two steps. The running maxima are cut into buckets by
// value: each float maps, in order, onto a 32-bit integer (both zeros onto
// the same one), and bucket b holds the maxima whose integer lies b * 2^shift
// above the first one's or a little more. A look-up computes the bucket of x
// and searches only the maxima of that bucket: every one before it lies
// below x, every one after it above. For keys spread evenly that is a
// handful of maxima (kBucketEntries); a table whose keys crowd into one
// bucket is searched whole, as a plain binary search would be.
#include "driver/beam_index.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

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

BeamIndex::BeamIndex(std::span<const float> keys) : BeamIndex(std::vector<float>(keys.begin(), keys.end())) {}

BeamIndex::BeamIndex(std::vector<float>&& keys) : runningMax_(std::move(keys)) {
  float largest = -std::numeric_limits<float>::infinity();
  for (float& key : runningMax_) {
    if (key > largest) largest = key;
    key = largest;
  }
  if (runningMax_.empty()) return;
  lowest_ = orderOf(runningMax_.front());
  const std::uint32_t span = orderOf(runningMax_.back()) - lowest_;
  const std::size_t wanted = std::clamp<std::size_t>(runningMax_.size() / kBucketEntries, 1, kMaxBuckets);
  while ((std::uint64_t{span} >> shift_) >= wanted) ++shift_;  // at most 32
  const std::size_t buckets = (std::uint64_t{span} >> shift_) + 1;
  bucketStart_.resize(buckets + 1);
  std::size_t position = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    while (position < runningMax_.size() && bucketOf(runningMax_[position]) < b) ++position;
    bucketStart_[b] = static_cast<std::uint32_t>(position);
  }
  bucketStart_[buckets] = static_cast<std::uint32_t>(runningMax_.size());
}

std::uint32_t BeamIndex::orderOf(float x) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  if ((bits << 1) == 0) bits = 0;  // -0.0 is +0.0
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

std::size_t BeamIndex::bucketOf(float x) const { return std::uint64_t{orderOf(x) - lowest_} >> shift_; }

std::int32_t BeamIndex::entryFor(float lookupKey) const {
  // Also a NaN lookupKey: no maximum is above it.
  if (runningMax_.empty() || !(runningMax_.back() > lookupKey)) return 0;
  if (orderOf(lookupKey) < lowest_) return 1;
  const std::size_t bucket = bucketOf(lookupKey);  // below the bucket count, as x is below the last maximum
  const std::size_t first = bucketStart_[bucket];
  const std::size_t length = bucketStart_[bucket + 1] - first;
  const std::size_t position = first + countNotAbove(std::span(runningMax_).subspan(first, length), lookupKey);
  return static_cast<std::int32_t>(position) + 1;
}

}  // namespace beamcorr::driver
