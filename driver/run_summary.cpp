// SPDX-License-Identifier: MIT
// run_summary.cpp - implements run_summary.h.
#include "driver/run_summary.h"

#include <charconv>
#include <string_view>

namespace beamcorr::driver {
namespace {

// Every line that summaryText and strictText build starts with this prefix and ends in LF.
constexpr std::string_view kPrefix = "beamcorr: ";

// "1 comment line", "2 comment lines"
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  // Only a count of exactly 1 takes the singular word; 0 takes the plural, as in "0 rows".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "reflection file line 7", "beam file lines 1, 2, 3, 4, 5, ..."
std::string lines(std::string_view file, const LineList& list) {
  std::string text = std::string(file) + (list.count == 1 ? " line " : " lines ");
  for (std::size_t i = 0; i < list.first.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(list.first[i]);
  }
  // The ellipsis appears only when more lines were counted than listed: count 7 with 5 listed adds
  // ", ..." after the fifth number.
  if (list.count > static_cast<std::int64_t>(list.first.size())) text += ", ...";
  return text;
}

// Adds the set's numbers in rising order, so the beam file lines of zero factors are listed
// sorted, each once, and the count is the set's size.
LineList listOf(const std::set<std::int64_t>& numbers) {
  LineList list;
  for (const std::int64_t n : numbers) list.add(n);
  return list;
}

// The shortest decimal that reads back as the same binary32.
std::string shortest(float value) {
  // The shortest decimal form of any float fits well within these 32 characters.
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// The look-up values of the unscaled rows: their range, and those that are NaN.
std::string unscaledValues(const ScalingTally& scaling, std::int64_t rows) {
  // rows is the number of rows left unscaled for want of a factor; rowsRanged of them had a
  // non-NaN key and the rest were NaN. With rows 4, rowsRanged 3 and keys 1.5 to 2, this gives
  // "1.5 to 2, and NaN"; with rows 2 and rowsRanged 0, it gives "all NaN".
  std::string values;
  if (scaling.rowsRanged > 0) {
    values = shortest(scaling.lowestUnscaled);
    // A single value is shown when every ranged key was the same.
    if (scaling.highestUnscaled != scaling.lowestUnscaled) values += " to " + shortest(scaling.highestUnscaled);
  }
  if (const std::int64_t nan = rows - scaling.rowsRanged; nan > 0)
    values += (values.empty() ? "" : ", ") + std::string(nan == rows ? "all NaN" : "and NaN");
  return values;
}

// read counts every block position, comment lines included, because each block line appends a
// record.
std::string blockLines(const ReflectionTable& reflections, const ScalingTally& scaling) {
  const auto read = static_cast<std::int64_t>(reflections.size());
  const auto comments = static_cast<std::int64_t>(reflections.commentPositions.size());
  std::string text = std::string(kPrefix) + counted(read, "block line", "block lines") + " read";
  // An empty block gives the one line "0 block lines read; 0 rows written" and nothing more.
  if (read > 0)
    text += ": " + counted(read - comments, "reflection record", "reflection records") + ", " +
            counted(comments, "comment line", "comment lines");
  text += "; " + counted(scaling.rowsWritten(), "row", "rows") + " written\n";
  if (read == 0) return text;

  const std::string where = " (reflection file line " + std::to_string(reflections.firstBlockLine) + ")";
  // commentPositions rises, so its front is 1 exactly when the block's first line is a comment.
  const bool headed = comments > 0 && reflections.commentPositions.front() == 1;
  text += std::string(kPrefix) + "the block's first line" + where +
          (headed ? " is a comment line: copied as the column heading, not a row\n"
                  : " is a reflection record: the first one is never written as a row\n");
  // commentRows counts only comments at position 2 or later, since the tally skips position 1;
  // hence "after the first" when the first line was a comment.
  if (scaling.commentRows.count > 0)
    text += std::string(kPrefix) + counted(scaling.commentRows.count, "comment line", "comment lines") +
            (headed ? " after the first" : "") + " also written as " +
            (scaling.commentRows.count == 1 ? "a row" : "rows") + " of zeros (" +
            lines("reflection file", scaling.commentRows) + ")\n";
  return text;
}

// The rule is named only when it is not the default one: interpolate gives "interpolated", divide
// alone gives "step rule".
std::string rowLines(const ScalingTally& scaling, ScalingRule rule) {
  std::string text = std::string(kPrefix) + counted(scaling.rowsScaled, "row", "rows") + " scaled by a non-zero factor";
  if (rule.interpolate || rule.divide)
    text += std::string(" (") + (rule.interpolate ? "interpolated" : "step rule") + ", " +
            (rule.divide ? "divided by it" : "multiplied") + ")";
  text += "\n";
  // Built once because both the scaled-by-0 line and the unscaled-by-zero remark name the same
  // beam file lines.
  const std::string zeroLines = lines("beam file", listOf(scaling.zeroFactorLines));
  if (scaling.rowsByZero.count > 0)
    text += std::string(kPrefix) + counted(scaling.rowsByZero.count, "row", "rows") + " scaled by 0 (" +
            lines("reflection file", scaling.rowsByZero) + "): the factor 0 of " + zeroLines + "\n";
  if (const std::int64_t unscaled = scaling.rowsUnscaled.count; unscaled > 0) {
    text += std::string(kPrefix) + counted(unscaled, "row", "rows") + " left unscaled (" +
            lines("reflection file", scaling.rowsUnscaled) + ")";
    // uncovered is the unscaled rows that had no factor at all: 5 unscaled with 2 by a zero factor
    // leaves 3, whose look-up values are ranged.
    if (const std::int64_t uncovered = unscaled - scaling.unscaledByZero; uncovered > 0)
      text += std::string(rule.interpolate ? (uncovered == 1 ? ": look-up value above the last beam key, "
                                                             : ": look-up values above the last beam key, ")
                                           : (uncovered == 1 ? ": no beam key above its look-up value, "
                                                             : ": no beam key above their look-up values, ")) +
              unscaledValues(scaling, uncovered);
    if (scaling.unscaledByZero > 0)
      text += "; " + std::to_string(scaling.unscaledByZero) + " for the factor 0 of " + zeroLines;
    text += "\n";
  }
  return text;
}

// Lines that did not read as two numbers still made entries, so they are counted among the entries
// read.
std::string beamLines(std::int32_t entries, const LineList& unreadable, ScalingRule rule) {
  std::string text = std::string(kPrefix) + counted(entries, "beam entry", "beam entries") + " read";
  if (unreadable.count > 0)
    text += ", " + std::to_string(unreadable.count) + " of them from " + (unreadable.count == 1 ? "a line" : "lines") +
            " that did not read as two numbers (" + lines("beam file", unreadable) + ")" +
            (rule.interpolate ? ", left out of the interpolation" : "");
  return text + "\n";
}

}  // namespace

// The three parts always come in this order: block and rows written, rows by outcome, beam
// entries.
std::string summaryText(const RunFacts& facts) {
  return blockLines(facts.reflections, facts.scaling) + rowLines(facts.scaling, facts.rule) +
         beamLines(facts.beamEntries, facts.unreadable, facts.rule);
}

// Gives one line per refused kind in a fixed order, or "" when there is none; the driver treats
// any non-empty text as a refusal.
std::string strictText(const RunFacts& facts) {
  const ScalingTally& scaling = facts.scaling;
  const std::string strict = std::string(kPrefix) + "strict: ";
  std::string text;
  if (scaling.rowsUnscaled.count > 0)
    text += strict + counted(scaling.rowsUnscaled.count, "row", "rows") + " left unscaled (" +
            lines("reflection file", scaling.rowsUnscaled) + ")\n";
  if (scaling.rowsByZero.count > 0)
    text += strict + counted(scaling.rowsByZero.count, "row", "rows") + " scaled by 0 (" +
            lines("reflection file", scaling.rowsByZero) + ")\n";
  if (facts.unreadable.count > 0)
    text += strict + counted(facts.unreadable.count, "beam file line", "beam file lines") +
            " that did not read as two numbers (" + lines("beam file", facts.unreadable) + ")\n";
  if (scaling.commentRows.count > 0)
    text += strict + counted(scaling.commentRows.count, "comment line", "comment lines") + " written as " +
            (scaling.commentRows.count == 1 ? "a row" : "rows") + " of zeros (" +
            lines("reflection file", scaling.commentRows) + ")\n";
  return text;
}

}  // namespace beamcorr::driver
