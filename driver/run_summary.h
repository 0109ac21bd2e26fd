// SPDX-License-Identifier: MIT
// run_summary.h - what a complete run did, in a few lines for a person
// (--verbose).
//
// summaryText gives three lines, each beginning "beamcorr: " and ending in
// LF: the block lines read (reflection records and comment lines) and the
// rows written; the rows scaled and the rows left unscaled because no beam
// key is greater than their look-up value, with the smallest and largest
// such look-up value (NaN values, which no key exceeds, are counted but not
// ranged); the beam entries read and the beam file's lines that could not be
// read as an entry (a value that is not a number or is out of range), the
// first kListedUnreadable of them by number. The driver writes it to standard
// error after the trailer copy; the output file and the status do not change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/beam_table.h"
#include "driver/reflection_file.h"

namespace beamcorr::driver {

std::string summaryText(const ReflectionTable& reflections, std::int32_t beamEntries, const UnreadableLines& unreadable,
                        const ScalingTally& scaling);

}  // namespace beamcorr::driver
