// SPDX-License-Identifier: MIT
// scaling_tally.h - what the scaling pass did to each row, and the count of it.
//
// Each row written is one of four outcomes (RowOutcome): scaled by a factor
// that is not zero; scaled by 0 (multiplied by a factor of +0.0 or -0.0,
// which makes a finite value zero); left unscaled (no factor for its look-up
// value, or a factor of 0 under --divide); or the zero row of a comment line
// (a comment line at block position 2 or later leaves its record at zero and
// is written as a row; it is scaled like any row but holds no reflection).
// classifyRow is the one rule that decides the first three; the scaling pass
// scales a row exactly when its outcome is not `unscaled`.
//
// FactorChoice is the answer of a factor rule for one look-up value: the
// entry the factor comes from (1-based; 0 when there is none) and, for an
// interpolated factor, the entry on the other side (else 0).
//
// ScalingTally counts the outcomes for the run's summary and --strict: the
// rows of each kind with their reflection file lines (the first
// kListedLines), the range of the look-up values of the rows left unscaled
// for want of a factor (NaN values are counted, not ranged), and the beam file lines of the entries whose
// factor 0 was used. It is filled only in runs that ask for it; a plain run
// counts nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace beamcorr::driver {

enum class RowOutcome : unsigned char { scaled, scaledByZero, unscaled, commentRow };

struct FactorChoice {
  std::int32_t entry = 0;    // where the factor comes from; 0: no factor
  std::int32_t partner = 0;  // the other entry of an interpolated factor, or 0
  float factor = 0.0f;
};

// The outcome of a row that is not a comment row, given its factor choice
// and whether the rule divides by the factor.
constexpr RowOutcome classifyRow(const FactorChoice& choice, bool divides) {
  if (choice.entry == 0) return RowOutcome::unscaled;
  if (choice.factor == 0.0f) return divides ? RowOutcome::unscaled : RowOutcome::scaledByZero;
  return RowOutcome::scaled;
}

// A count of lines and the first kListedLines of their numbers, in the order added.
inline constexpr std::size_t kListedLines = 5;
struct LineList {
  std::int64_t count = 0;
  std::vector<std::int64_t> first;

  void add(std::int64_t line) {
    if (++count <= static_cast<std::int64_t>(kListedLines)) first.push_back(line);
  }
};

class ScalingTally {
 public:
  // firstBlockLine: the reflection file line of block position 1;
  // commentPositions: the block positions of the comment lines, rising;
  // beamLines: the beam file line of each entry (entry k at k-1).
  ScalingTally(std::int64_t firstBlockLine, std::span<const std::int32_t> commentPositions,
               std::vector<std::int64_t> beamLines);

  // Counts row j (block position j >= 2, rising from call to call), whose
  // look-up value is lookupKey, and returns its outcome: commentRow at a
  // comment position, else the given one.
  RowOutcome count(std::int32_t j, RowOutcome outcome, float lookupKey, const FactorChoice& choice);

  std::int64_t rowsWritten() const { return rowsScaled + rowsByZero.count + rowsUnscaled.count + commentRows.count; }

  std::int64_t rowsScaled = 0;
  LineList rowsByZero;
  LineList rowsUnscaled;
  std::int64_t unscaledByZero = 0;  // of rowsUnscaled: those whose factor was 0 (--divide)
  LineList commentRows;
  // The range of the look-up values, other than NaN, of the rows left
  // unscaled for want of a factor (rowsRanged of them).
  std::int64_t rowsRanged = 0;
  float lowestUnscaled = 0.0f;
  float highestUnscaled = 0.0f;
  // The beam file lines of the entries whose factor 0 a row took, each once.
  std::set<std::int64_t> zeroFactorLines;

 private:
  std::int64_t lineOf(std::int32_t j) const { return firstBlockLine_ + j - 1; }
  void noteZeroFactor(const FactorChoice& choice);

  std::int64_t firstBlockLine_;
  std::span<const std::int32_t> commentPositions_;
  std::size_t nextComment_ = 0;
  std::vector<std::int64_t> beamLines_;
};

}  // namespace beamcorr::driver
