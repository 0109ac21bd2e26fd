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
// 41).
//
// Look-up: the entry used for a record is the first in file order whose key
// is strictly greater than the record's lookupKey (beam_index.h).
//
// Scaling: for each record 2..reflectionCount in increasing order, the
// scaledValue is multiplied once, in binary32 under the run's floating-point
// mode (flush-to-zero, exceptions masked), by the factor of the entry found;
// with no entry it is left unchanged. The record is then written as a row.
// Record 1 is never scaled nor written. The pass counts what it did
// (ScalingTally), and the table read counts the reads that failed on their
// content, with their beam file lines, for the run's summary (run_summary.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/reflection_file.h"

namespace beamcorr::driver {

inline constexpr std::size_t kFirstEntries = 1024;
inline constexpr std::size_t kReservedEntries = 100000;

// Reads of the beam file that failed on their content (59, 64): how many,
// the line each failed on, the first kListedUnreadable of them, and the
// entries they made (1-based, all of them).
inline constexpr std::size_t kListedUnreadable = 5;
struct UnreadableLines {
  std::int64_t count = 0;
  std::vector<std::int64_t> first;
  std::vector<std::int32_t> entries;
};

struct BeamTable {
  BeamTable();

  std::int32_t beamCount = 0;
  // Entry k (1-based) is beamKey[k-1], beamFactor[k-1]; file order.
  std::vector<float> beamKey;
  std::vector<float> beamFactor;
  UnreadableLines unreadable;
};

// What the scaling pass did: the rows written, scaled or not (no key above
// their look-up value), and the range of the unscaled rows' look-up values
// that are not NaN (rowsRanged of them).
struct ScalingTally {
  std::int64_t rowsScaled = 0;
  std::int64_t rowsUnscaled = 0;
  std::int64_t rowsRanged = 0;
  float lowestUnscaled = 0.0f;
  float highestUnscaled = 0.0f;

  // Counts a row left unscaled, whose look-up value is key.
  void note(float key) {
    ++rowsUnscaled;
    if (key != key) return;  // NaN
    lowestUnscaled = rowsRanged == 0 || key < lowestUnscaled ? key : lowestUnscaled;
    highestUnscaled = rowsRanged == 0 || key > highestUnscaled ? key : highestUnscaled;
    ++rowsRanged;
  }
};

// Pass 4: reads channel 2 to its end into the table.
void readBeamTable(BeamTable& table);

// The binary32 product of the run's scaling step.
float scaleValue(float scaledValue, float factor);

// Pass 5: scales records 2..reflectionCount and writes each as a row. The
// table is taken over: its keys become the look-up index where they lie, so
// the run holds them once, and `beams` is left the empty table (beamCount 0,
// no entries, nothing unreadable). Returns what the pass did.
ScalingTally scaleAndWriteRows(BeamTable&& beams, ReflectionTable& reflections);

}  // namespace beamcorr::driver
