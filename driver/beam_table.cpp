// SPDX-License-Identifier: MIT
// beam_table.cpp - implements beam_table.h: reading the incident-beam table and scaling the rows.
#include "driver/beam_table.h"

#include <utility>

#include "driver/beam_index.h"
#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/statements/free_format.h"

namespace beamcorr::driver {

BeamTable::BeamTable() = default;

void readBeamTable(BeamTable& table) {
  for (;;) {
    float entry[2] = {0.0f, 0.0f};  // key, then factor: one run of two reals
    const textio::FreeItem items[] = {textio::FreeItem::reals(entry, 2)};
    const int status = textio::readFree(textio::kBeamChannel, items, true, true);
    if (status < 0) break;
    // A value the reader cannot take still makes an entry; a failure to read
    // the file itself would repeat without end, so it ends the run.
    if (status != 0 && status != textio::kSyntaxError && status != textio::kConversionError)
      textio::fatalChannelError(status, textio::kBeamChannel);
    if (status != 0) {
      if (++table.unreadable.count <= static_cast<std::int64_t>(kListedUnreadable))
        table.unreadable.first.push_back(textio::channelReadPosition(textio::kBeamChannel).line);
      table.unreadable.entries.push_back(table.beamCount + 1);
    }
    if (table.beamKey.size() == table.beamKey.capacity() && table.beamKey.size() < kReservedEntries) {
      // Room for a short table first, then for kReservedEntries at once.
      const std::size_t room = table.beamKey.empty() ? kFirstEntries : kReservedEntries;
      table.beamKey.reserve(room);
      table.beamFactor.reserve(room);
    }
    table.beamKey.push_back(entry[0]);
    table.beamFactor.push_back(entry[1]);
    ++table.beamCount;
  }
}

float scaleValue(float scaledValue, float factor) { return scaledValue * factor; }

ScalingTally scaleAndWriteRows(BeamTable&& beams, ReflectionTable& reflections) {
  ScalingTally tally;
  BeamTable table = std::exchange(beams, BeamTable());
  const std::vector<float> factors = std::move(table.beamFactor);
  const BeamIndex index(std::move(table.beamKey));
  const std::int32_t count = reflections.reflectionCount;
  for (std::int32_t j = 2; j <= count; ++j) {
    const auto i = static_cast<std::size_t>(j);
    float* v = reflections.values(i);
    if (const std::int32_t k = index.entryFor(v[kLookupKey]); k > 0) {
      v[kScaledValue] = scaleValue(v[kScaledValue], factors[static_cast<std::size_t>(k - 1)]);
      ++tally.rowsScaled;
    } else {
      tally.note(v[kLookupKey]);
    }
    writeRow(reflections, i);
  }
  return tally;
}

}  // namespace beamcorr::driver
