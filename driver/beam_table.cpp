// SPDX-License-Identifier: MIT
// beam_table.cpp - implements beam_table.h: reading the incident-beam table and scaling the rows.
//
// The scaling pass is one loop, instantiated for each rule (step or
// interpolated factors, multiply or divide) and for counting or not; the run
// picks one instantiation, so a plain run's loop holds no test for another
// rule and counts nothing.
#include "driver/beam_table.h"

#include <utility>

#include "driver/beam_index.h"
#include "driver/beam_interpolation.h"
#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/statements/free_format.h"

namespace beamcorr::driver {
namespace {

// The line of the key of an entry whose read ended on line `last` and began
// after line `before`: `last` when the entry's two values stand on it (text,
// that line), else the line before it.
std::int64_t keyLine(std::int64_t before, std::int64_t last, std::string_view text) {
  if (last - before <= 1) return last;
  float both[2] = {0.0f, 0.0f};
  const textio::FreeItem items[] = {textio::FreeItem::reals(both, 2)};
  return textio::readFreeFromMemory(text, items, true, true) == 0 ? last : last - 1;
}

// The step rule: the factor of the first entry whose key exceeds x.
class StepFactors {
 public:
  explicit StepFactors(BeamTable&& table) : factors_(std::move(table.beamFactor)), index_(std::move(table.beamKey)) {
    table = BeamTable();
  }
  FactorChoice factorFor(float x) const {
    const std::int32_t k = index_.entryFor(x);
    return {k, 0, k > 0 ? factors_[static_cast<std::size_t>(k - 1)] : 0.0f};
  }

 private:
  std::vector<float> factors_;
  BeamIndex index_;
};

// A tally that counts nothing.
struct NoTally {
  RowOutcome count(std::int32_t, RowOutcome outcome, float, const FactorChoice&) { return outcome; }
};

template <bool kDivides, class Factors, class Tally>
void scaleRows(const Factors& factors, ReflectionTable& reflections, Tally& tally) {
  const std::int32_t count = reflections.reflectionCount;
  for (std::int32_t j = 2; j <= count; ++j) {
    const auto i = static_cast<std::size_t>(j);
    float* v = reflections.values(i);
    const FactorChoice choice = factors.factorFor(v[kLookupKey]);
    const RowOutcome outcome = classifyRow(choice, kDivides);
    if (outcome != RowOutcome::unscaled)
      v[kScaledValue] =
          kDivides ? divideValue(v[kScaledValue], choice.factor) : scaleValue(v[kScaledValue], choice.factor);
    tally.count(j, outcome, v[kLookupKey], choice);
    writeRow(reflections, i);
  }
}

template <class Factors, class Tally>
void scaleRowsBy(ScalingRule rule, BeamTable&& beams, ReflectionTable& reflections, Tally& tally) {
  const Factors factors(std::move(beams));
  if (rule.divide) scaleRows<true>(factors, reflections, tally);
  else scaleRows<false>(factors, reflections, tally);
}

template <class Tally>
void scaleRowsWith(ScalingRule rule, BeamTable&& beams, ReflectionTable& reflections, Tally& tally) {
  if (rule.interpolate) scaleRowsBy<InterpolatedFactors>(rule, std::move(beams), reflections, tally);
  else scaleRowsBy<StepFactors>(rule, std::move(beams), reflections, tally);
}

template <bool kKeepLines>
void readEntries(BeamTable& table) {
  std::int64_t lastLine = 0;  // where the previous read ended
  for (;;) {
    float entry[2] = {0.0f, 0.0f};  // key, then factor: one run of two reals
    const textio::FreeItem items[] = {textio::FreeItem::reals(entry, 2)};
    const int status = textio::readFree(textio::kBeamChannel, items, true, true);
    if (status < 0) break;
    // A value the reader cannot take still makes an entry; a failure to read
    // the file itself would repeat without end, so it ends the run.
    if (status != 0) {
      if (status != textio::kSyntaxError && status != textio::kConversionError)
        textio::fatalChannelError(status, textio::kBeamChannel);
      table.failedEntries.push_back(table.beamCount + 1);
      table.unreadable.add(textio::channelReadPosition(textio::kBeamChannel).line);
    }
    if constexpr (kKeepLines) {
      const textio::ReadPosition position = textio::channelReadPosition(textio::kBeamChannel);
      table.entryLine.push_back(status == 0 ? keyLine(lastLine, position.line, position.text) : position.line);
      lastLine = position.line;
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

}  // namespace

void readBeamTable(BeamTable& table, bool keepLines) {
  if (keepLines) readEntries<true>(table);
  else readEntries<false>(table);
}

float scaleValue(float scaledValue, float factor) { return scaledValue * factor; }
float divideValue(float scaledValue, float factor) { return scaledValue / factor; }

BeamTable::BeamTable() = default;

std::optional<ScalingTally> scaleAndWriteRows(BeamTable&& beams, ReflectionTable& reflections, ScalingRule rule,
                                              bool counts) {
  BeamTable table = std::exchange(beams, BeamTable());
  if (!counts) {
    NoTally none;
    scaleRowsWith(rule, std::move(table), reflections, none);
    return std::nullopt;
  }
  ScalingTally tally(reflections.firstBlockLine, reflections.commentPositions, std::move(table.entryLine));
  scaleRowsWith(rule, std::move(table), reflections, tally);
  return tally;
}

}  // namespace beamcorr::driver
