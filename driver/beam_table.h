// SPDX-License-Identifier: MIT
// beam_table.h - the incident-beam table and the scaling of the rows.
//
// The beam file on channel 2 is read to its end, one free-format read of two
// reals (key, then factor) per entry, with both outcome flags set. A read
// that succeeds, or fails on its content (syntax error 59, conversion error
// 64), counts as an entry: the value on which it failed holds what the reader
// left there and a value it did not reach stays +0.0. End of file, before the
// key or before the factor, ends the table; an entry whose factor meets end
// of file is not counted. A platform read failure (39, 98) ends the run with
// its fatal report. The table keeps file order and grows as needed (room for
// kFirstEntries is made with the first entry, for kReservedEntries when that
// is full, and the table doubles from there; std::bad_alloc becomes message
// 41). The entries whose read failed are kept by number, with the lines they
// failed on; asked to, the read also keeps the beam file line of each entry's
// key (for an entry whose factor stands on a later line, the line of the key
// is the factor's line when that line holds two values, else the line before
// it).
//
// The factor of a row (ScalingRule::interpolate):
//   - the step rule, by default: the factor of the first entry in file order
//     whose key is strictly greater than the row's lookupKey (beam_index.h);
//     no such entry, no factor;
//   - interpolated (beam_interpolation.h): from the entries read without
//     error, whose keys must then increase strictly (disorderedKeyLine).
// Scaling (ScalingRule::divide): for each record 2..reflectionCount in
// increasing order, the scaledValue is multiplied by the factor (by default)
// or divided by it, once, in binary32 under the run's floating-point mode
// (flush-to-zero, exceptions masked); with no factor, or a factor of 0 to
// divide by, it is left unchanged. The record is then written as a row.
// Record 1 is never scaled nor written. The rule is chosen once per run.
// Asked to, the pass counts what it did to each row (scaling_tally.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/reflection_file.h"
#include "driver/scaling_tally.h"

namespace beamcorr::driver {

inline constexpr std::size_t kFirstEntries = 1024;
inline constexpr std::size_t kReservedEntries = 100000;

struct BeamTable {
  BeamTable();

  std::int32_t beamCount = 0;
  // Entry k (1-based) is beamKey[k-1], beamFactor[k-1]; file order.
  std::vector<float> beamKey;
  std::vector<float> beamFactor;
  // The entries whose read failed on their content (59, 64), rising, and
  // the lines they failed on.
  std::vector<std::int32_t> failedEntries;
  LineList unreadable;
  // Kept when the read is asked to: the beam file line of entry k's key at k-1.
  std::vector<std::int64_t> entryLine;
};

struct ScalingRule {
  bool interpolate = false;  // interpolated factors instead of the step rule
  bool divide = false;       // divide by the factor instead of multiplying
};

// Pass 4: reads channel 2 to its end into the table; keepLines keeps entryLine.
void readBeamTable(BeamTable& table, bool keepLines);

// The binary32 product and quotient of the run's scaling step.
float scaleValue(float scaledValue, float factor);
float divideValue(float scaledValue, float factor);

// Pass 5: scales records 2..reflectionCount by the rule and writes each as a
// row. The table is taken over (its keys become the look-up index where they
// lie, so the run holds them once) and `beams` is left the empty table. With
// counts set (which needs the table's entryLine) it returns what the pass did
// to each row; else nothing is counted.
std::optional<ScalingTally> scaleAndWriteRows(BeamTable&& beams, ReflectionTable& reflections, ScalingRule rule,
                                              bool counts);

}  // namespace beamcorr::driver
