// SPDX-License-Identifier: MIT
// beam_index.h - the look-up of the beam entry for a record.
//
// The entry used for a record is the first in file order whose key is
// strictly greater than the record's lookupKey (ordered comparison: an equal
// key does not match, NaN keys never match, a NaN lookupKey matches nothing,
// +0.0 equals -0.0). BeamIndex answers this with a short search: it holds the
// running maximum of the keys in file order (NaN keys skipped), and the first
// position whose running maximum exceeds the lookupKey is the first entry
// whose key does. The running maxima are cut into buckets by value, about
// kBucketEntries each for evenly spread keys and at most kMaxBuckets, and a
// look-up searches the bucket of its key only. Built once, then read only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace beamcorr::driver {

inline constexpr std::size_t kBucketEntries = 4;
inline constexpr std::size_t kMaxBuckets = 16384;

class BeamIndex {
 public:
  // Built from the keys of entries 1..n in file order; the second form takes
  // the keys over and turns them into the running maxima where they lie.
  explicit BeamIndex(std::span<const float> keys);
  explicit BeamIndex(std::vector<float>&& keys);
  // The 1-based entry whose key is the first one above lookupKey, or 0 when none is.
  std::int32_t entryFor(float lookupKey) const;

 private:
  // The order of x among floats as an unsigned integer, -0.0 and +0.0 alike (not for NaN).
  static std::uint32_t orderOf(float x);
  std::size_t bucketOf(float x) const;

  std::vector<float> runningMax_;           // runningMax_[k-1]: largest non-NaN key of entries 1..k
  std::vector<std::uint32_t> bucketStart_;  // the first running maximum of bucket b; then the size
  std::uint32_t lowest_ = 0;                // orderOf(runningMax_[0])
  int shift_ = 0;                           // bucket b: (orderOf(x) - lowest_) >> shift_ == b
};

}  // namespace beamcorr::driver
