// SPDX-License-Identifier: MIT
// reflection_file.h - the reflection file as the run reads and writes it.
//
// Layout on channel 1, top to bottom: a header that ends with (and includes)
// the first line containing "NREF"; a count line whose columns 1-10 hold the
// reflectionCount as an I10 field; a block of reflectionCount lines (none when
// the count is 0 or negative); a trailer up to the end of the file.
//
// Every line is read as into the 512-character LineBuffer: a longer line is
// cut to its first 512 characters, a shorter one padded with blanks. A block
// line is read where it stands in the channel's buffer, with the one blank
// that is all its free-format read can tell from the padding.
// Copied lines (header, comment lines, trailer) are written up to their last
// non-blank character; only blanks (code 32) are trimmed.
//
// Block lines: a line whose first character is '#' is a comment line and is
// copied to channel 3 at once; any other line is read free-format from the
// line into the record at its block position (comment positions
// included): three integers, then seven reals. A comment position leaves its
// record at zero; the table keeps the comment positions.
//
// A row is one 108-column line written with the row edit list
// (3I5, 3F15.4, 1P, 2G14.6, 0P, F12.4, F8.4) from the record's three indices
// and seven values.
//
// Every read and write here, except the trailer read, has no failure branch:
// any failure (end of file included) ends the run with its fatal report. The
// trailer read ends the copy at end of file; a platform read failure there
// ends the run with its fatal report as well.
//
// ReflectionTable holds its records column-wise (three index columns and one
// real array of rows of seven), indexed from 1. It grows as the block is
// read, so a block of any length that fits in memory is taken; the first
// record makes room for reflectionCount records, at most kReservedRecords.
// Memory exhaustion throws std::bad_alloc, which the run frame reports as
// message 41.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace beamcorr::driver {

inline constexpr std::size_t kLineLength = 512;
using LineBuffer = std::array<char, kLineLength>;

inline constexpr std::size_t kIndexCount = 3;
inline constexpr std::size_t kValueCount = 7;
// Positions of the scaled value (value 4) and the look-up key (value 5) in a row of values.
inline constexpr std::size_t kScaledValue = 3;
inline constexpr std::size_t kLookupKey = 4;
inline constexpr std::size_t kReservedRecords = 100000;

class ReflectionTable {
 public:
  ReflectionTable();

  // The count taken from the count line; the bound of the block and of the rows.
  std::int32_t reflectionCount = 0;
  // The reflection file line of block position 1 (the line after the count line).
  std::int64_t firstBlockLine = 0;
  // The block positions that held a comment line, rising.
  std::vector<std::int32_t> commentPositions;

  // Records stored so far (block positions read).
  std::size_t size() const { return indices_[0].size(); }
  // Appends record size()+1 with every index 0 and every value +0.0. Inline:
  // the block appends one per line.
  void appendZeroRecord() {
    if (values_.capacity() == 0) reserveForBlock();
    for (auto& column : indices_) column.push_back(0);
    values_.resize(values_.size() + kValueCount, 0.0f);
  }

  // Record i, 1 <= i <= size().
  std::int32_t& index(std::size_t i, std::size_t which) { return indices_[which][i - 1]; }
  std::int32_t index(std::size_t i, std::size_t which) const { return indices_[which][i - 1]; }
  float* values(std::size_t i) { return values_.data() + (i - 1) * kValueCount; }
  const float* values(std::size_t i) const { return values_.data() + (i - 1) * kValueCount; }

 private:
  // Room for the whole block, made by the first record.
  void reserveForBlock();

  std::array<std::vector<std::int32_t>, kIndexCount> indices_;
  std::vector<float> values_;  // row i-1 holds the seven values of record i
};

// The buffer up to its last non-blank character.
std::string_view trimmed(std::string_view line);
// Whether the buffer contains "NREF" anywhere in its 512 characters.
bool containsNref(const LineBuffer& line);

// Pass 1: copies lines of channel 1 to channel 3 up to and including the first
// line containing "NREF".
void copyHeader(LineBuffer& line);
// Pass 2: reads the count line, sets reflectionCount and writes it back (I10).
void copyCountLine(LineBuffer& line, ReflectionTable& table);
// Pass 3: reads reflectionCount block lines; copies comment lines, parses data lines.
void readBlock(ReflectionTable& table);
// Writes record i as one row to channel 3.
void writeRow(const ReflectionTable& table, std::size_t i);
// Pass 6: copies the remaining lines of channel 1 to channel 3 until end of file.
void copyTrailer(LineBuffer& line);

}  // namespace beamcorr::driver
