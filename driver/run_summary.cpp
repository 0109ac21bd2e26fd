// SPDX-License-Identifier: MIT
// run_summary.cpp - implements run_summary.h.
#include "driver/run_summary.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace beamcorr::driver {
namespace {

// "1 comment line", "2 comment lines"
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The shortest decimal that reads back as the same binary32.
std::string shortest(float value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

}  // namespace

std::string summaryText(const ReflectionTable& reflections, std::int32_t beamEntries, const UnreadableLines& unreadable,
                        const ScalingTally& scaling) {
  const auto blockLines = static_cast<std::int64_t>(reflections.size());
  const std::int64_t rows = scaling.rowsScaled + scaling.rowsUnscaled;
  std::string text = "beamcorr: " + counted(blockLines, "block line", "block lines") + " read (" +
                     counted(blockLines - reflections.commentLines, "reflection record", "reflection records") + ", " +
                     counted(reflections.commentLines, "comment line", "comment lines") + "), " +
                     counted(rows, "row", "rows") + " written\n";

  text += "beamcorr: " + counted(scaling.rowsScaled, "row", "rows") + " scaled, " +
          std::to_string(scaling.rowsUnscaled) + " left unscaled";
  if (scaling.rowsUnscaled > 0) {
    // The look-up values of the unscaled rows: their range, and those that are NaN.
    std::string values;
    if (scaling.rowsRanged > 0) {
      values = shortest(scaling.lowestUnscaled);
      if (scaling.highestUnscaled != scaling.lowestUnscaled) values += " to " + shortest(scaling.highestUnscaled);
    }
    if (const std::int64_t nan = scaling.rowsUnscaled - scaling.rowsRanged; nan > 0)
      values += (values.empty() ? "" : ", ") + std::string(nan == scaling.rowsUnscaled ? "all NaN" : "and NaN");
    text += " (no beam key above the look-up value: " + values + ")";
  }
  text += "\n";

  text += "beamcorr: " + counted(beamEntries, "beam entry", "beam entries") + " read";
  if (unreadable.count == 0) return text + "\n";
  text += "; " + counted(unreadable.count, "beam file line", "beam file lines") + " not read as an entry (";
  text += unreadable.count == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < unreadable.first.size(); ++i) {
    if (i != 0) text += ", ";
    text += std::to_string(unreadable.first[i]);
  }
  if (unreadable.count > static_cast<std::int64_t>(unreadable.first.size())) text += ", ...";
  return text + ")\n";
}

}  // namespace beamcorr::driver
