// SPDX-License-Identifier: MIT
// beam_interpolation.h - the factor interpolated linearly in the beam table
// (--interpolate).
//
// The entries used are those read without error, in file order; an entry
// whose read failed is left out. Their keys must increase strictly:
// disorderedKeyLine gives the beam file line of the first key that does not
// (a NaN key does not), or 0 when they all do; the driver then ends the run
// before any row is written.
//
// For a look-up value x and the keys k_1 < ... < k_n with factors f_i:
//   - x equal to a key k_i: f_i;
//   - k_i < x < k_(i+1): interpolatedFactor(x, k_i, f_i, k_(i+1), f_(i+1));
//   - x below k_1: f_1, and x above k_n or NaN: no factor (as the step rule
//     answers outside the keys).
// interpolatedValue computes t = (x - k0) / (k1 - k0) and f0 + t * (f1 - f0)
// in binary64 from the binary32 values, each operation rounded on its own (no
// fused multiply-add); interpolatedFactor rounds that value once to binary32,
// and a value whose magnitude is below the smallest normal binary32 (about
// 1.1754944E-38) is a zero of its sign, as the run's flush-to-zero mode makes
// every result.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/beam_index.h"
#include "driver/beam_table.h"
#include "driver/scaling_tally.h"

namespace beamcorr::driver {

double interpolatedValue(float x, float k0, float f0, float k1, float f1);
float interpolatedFactor(float x, float k0, float f0, float k1, float f1);

// The line of the first key, among the entries read without error, that is
// not greater than the key before it; 0 when the keys increase strictly. Needs
// the table's entryLine.
std::int64_t disorderedKeyLine(const BeamTable& table);

class InterpolatedFactors {
 public:
  // Takes over the entries read without error; their keys must increase strictly.
  explicit InterpolatedFactors(BeamTable&& table);
  // The factor for x, with the entries (by their number in the beam file) it comes from.
  FactorChoice factorFor(float x) const;

 private:
  struct UsedEntries {
    std::vector<float> keys, factors;
    std::vector<std::int32_t> entries;
  };
  static UsedEntries usedEntries(BeamTable&& table);
  explicit InterpolatedFactors(UsedEntries used);

  std::vector<float> keys_;
  std::vector<float> factors_;
  std::vector<std::int32_t> entries_;  // the table's entry number of each
  BeamIndex index_;                    // the first key above x
};

}  // namespace beamcorr::driver
