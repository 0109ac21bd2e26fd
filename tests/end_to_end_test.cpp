// SPDX-License-Identifier: MIT
// Whole runs of the built program: the reflection file carried through, the
// count-line forms, the beam table and the scaling of the rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::crlfLines;
using beamcorr::testing::kDialogue;
using beamcorr::testing::kPrompts;
using beamcorr::testing::lfLines;
using beamcorr::testing::runProgram;
using beamcorr::testing::Scratch;

std::vector<std::string> splitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "output does not end in CR LF";
  return lines;
}

// Runs with the given reflection and beam files; expects a clean run and returns the output lines.
std::vector<std::string> cleanRun(const std::string& reflections, const std::string& beams) {
  Scratch scratch;
  scratch.write("in.fos", reflections);
  scratch.write("beam.dat", beams);
  const auto result = runProgram(scratch, kDialogue);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kPrompts);
  return splitCrlf(scratch.read("out.fos"));
}

// Columns 61 to 74 of a row: the scaled value.
std::string scaledColumns(const std::string& row) { return row.size() >= 74 ? row.substr(60, 14) : row; }

// A data line with the given scaled value (value 4) and look-up key (value 5).
std::string dataLine(int index, const std::string& scaled, const std::string& key) {
  return std::to_string(index) + " 0 0 0.0 0.0 0.0 " + scaled + " " + key + " 0.0 0.0";
}

// The scaled-value columns of rows 2..n of a block of records with these (scaled, key) pairs.
std::vector<std::string> scaledColumnsAfter(const std::string& beams,
                                            const std::vector<std::pair<std::string, std::string>>& records) {
  std::string input = "NREF\n" + std::to_string(records.size() + 1) + "\n" + dataLine(1, "1.0", "0.0") + "\n";
  for (std::size_t r = 0; r < records.size(); ++r)
    input += dataLine(static_cast<int>(r) + 2, records[r].first, records[r].second) + "\n";
  const auto lines = cleanRun(input, beams);
  std::vector<std::string> columns;
  for (std::size_t l = 2; l < lines.size(); ++l) {
    EXPECT_EQ(lines[l].size(), 108u) << lines[l];
    columns.push_back(scaledColumns(lines[l]));
  }
  EXPECT_EQ(columns.size(), records.size());
  return columns;
}

const std::string kZeroValues =
    "         0.0000         0.0000         0.0000   0.00000       0.00000          0.0000  0.0000";

TEST(EndToEnd, CarriesTheReflectionFileThroughWithAnEmptyBeamFile) {
  const std::string input = lfLines({
      "Example list   ",
      "cell 10.0 10.0 10.0",
      "NREF follows",
      "         4 reflections",
      "1 1 1 1.0 1.0 1.0 2.0 1.0 1.0 1.0",
      "# second line of the block",
      "2 -1 0 12.5 -3.25 100 1234.5 1.5 0.25 0.125",
      "10,20,30, 0.1234, 5.6789, -7.5, 12345678, 0.75, 1234.56789, 9.99999",
      "END",
      "  ",
  });
  const std::string expected = crlfLines({
      "Example list",
      "cell 10.0 10.0 10.0",
      "NREF follows",
      "         4",
      "# second line of the block",
      "    0    0    0         0.0000         0.0000         0.0000   0.00000       0.00000          0.0000  0.0000",
      "    2   -1    0        12.5000        -3.2500       100.0000   1234.50       1.50000          0.2500  0.1250",
      "   10   20   30         0.1234         5.6789        -7.5000  1.234568E+07  0.750000       1234.5679 10.0000",
      "END",
      "",
  });
  Scratch scratch;
  scratch.write("in.fos", input);
  scratch.write("beam.dat", "");
  const auto result = runProgram(scratch, kDialogue);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kPrompts);
  EXPECT_EQ(scratch.read("out.fos"), expected);

  // The same file with CR LF line ends gives the same output.
  std::string withCrlf;
  for (char c : input) c == '\n' ? withCrlf += "\r\n" : withCrlf += c;
  scratch.write("in.fos", withCrlf);
  EXPECT_EQ(runProgram(scratch, kDialogue).status, 0);
  EXPECT_EQ(scratch.read("out.fos"), expected);
}

TEST(EndToEnd, CopiedLinesKeepTheirFirst512CharactersWithoutTrailingBlanks) {
  const std::string a(510, 'a'), b(88, 'b'), c(600, 'c');
  const std::string input = a + "  " + b + "\n" +               // cut at 512, then trimmed
                            std::string(512, 'x') + "NREF\n" +  // "NREF" beyond column 512 does not count
                            "nref Nref\n" + "tab\t  \nXNREFY\n0\n" + c + "\n";
  EXPECT_EQ(cleanRun(input, ""), (std::vector<std::string>{a, std::string(512, 'x'), "nref Nref", "tab\t", "XNREFY",
                                                           "         0", std::string(512, 'c')}));
}

// A block line is read as its first 512 characters followed by blanks,
// whatever longer line went before it (row 5 would read 74 from line 4's
// columns 20-23 if it did not): values ending at column 511, at 512 and cut
// there read as in the plain lines below.
TEST(EndToEnd, BlockLinesAreReadAsTheirFirst512Characters) {
  const std::string head = "NREF\n6\n1 0 0 1 1 1 1 1 1 1\n";
  const auto padded = [](std::string start, const std::string& last, std::size_t lastColumn) {
    start.append(lastColumn - start.size() - 1, ' ');
    return start + last;  // `last` starts at lastColumn
  };
  const std::string tricky = head + padded("2 0 0 1.0 2.0 3.0 4.0 5.0 6.0", "7.25", 509) + std::string(90, ' ') +
                             "9\n" + padded("3 0 0 1.0 2.0 3.0 4.0 5.0 6.0", "7.5", 510) + "\n" +
                             padded("4 0 0 1.0 2.0 3.0 44.0 5.0 6.0", "78.25", 511) + "\n" + "5 0 0 1 2 3 4 5 6 7\n" +
                             "# " + std::string(600, 'c') + "\n";
  const std::string plain = head + "2 0 0 1.0 2.0 3.0 4.0 5.0 6.0 7.25\n3 0 0 1.0 2.0 3.0 4.0 5.0 6.0 7.5\n" +
                            "4 0 0 1.0 2.0 3.0 44.0 5.0 6.0 78\n5 0 0 1 2 3 4 5 6 7\n# " + std::string(510, 'c') + "\n";
  const auto lines = cleanRun(tricky, "");
  EXPECT_EQ(lines, cleanRun(plain, ""));
  ASSERT_EQ(lines.size(), 8u);  // NREF, count, the comment, rows 2 to 6 (6 the comment's zero record)
  EXPECT_EQ(lines[2], "# " + std::string(510, 'c'));
  const std::vector<std::string> lastFields = {"  7.2500", "  7.5000", " 78.0000", "  7.0000"};  // F8.4, rows 2-5
  for (std::size_t r = 0; r < lastFields.size(); ++r) EXPECT_EQ(lines[3 + r].substr(100), lastFields[r]) << r;
}

TEST(EndToEnd, CountLineForms) {
  // After the count line every input has the lines "# c", "7 8 9 0 0 0 0 0 0 0", "# d", "# e  ".
  const std::string row789 = "    7    8    9" + kZeroValues;
  const std::string rowZero = "    0    0    0" + kZeroValues;
  const std::string data = "7 8 9 0 0 0 0 0 0 0";
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"4", {"         4", "# c", "# d", "# e", row789, rowZero, rowZero}},
      {"          ", {"         0", "# c", data, "# d", "# e"}},
      {"        -3 rest", {"        -3", "# c", data, "# d", "# e"}},
      {"1", {"         1", "# c", data, "# d", "# e"}},
      {"  2", {"         2", "# c", row789, "# d", "# e"}},
  };
  for (const auto& [countLine, after] : cases) {
    SCOPED_TRACE("count line \"" + countLine + "\"");
    std::vector<std::string> expected{"NREF"};
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(cleanRun("NREF\n" + countLine + "\n# c\n" + data + "\n# d\n# e  \n", ""), expected);
  }
}

TEST(EndToEnd, BeamWorkedExample) {
  const auto columns = scaledColumnsAfter("0.8 10.0\n1.0 20.0\n1.2\n30.0\n   \n1.6 40.0 99.0\n",
                                          {{"2.0", "0.75"}, {"0.5", "1.0"}, {"7.0", "1.6"}});
  EXPECT_EQ(columns, (std::vector<std::string>{"   20.0000    ", "   15.0000    ", "   7.00000    "}));
}

// Names typed as Unix paths are taken whole, and NUL as the beam file gives
// an empty table: the list is copied without correction.
TEST(EndToEnd, PathsAndTheNullBeamFile) {
  struct Case {
    const char* what;
    std::string dialogue;  // "@" is the scratch folder
    const char* output;    // where the output must be
    const char* scaled;    // the scaled-value columns of the one row
  };
  const Case cases[] = {
      {"relative paths", "data/in.fos\ndata/beam.dat\nresults/run1.fos\n", "results/run1.fos", "   5.00000    "},
      {"absolute paths", "@/data/in.fos\n@/data/beam.dat\n@/results/run1.fos\n", "results/run1.fos", "   5.00000    "},
      {"NUL as beam file", "data/in.fos\nNUL\nout.fos\n", "out.fos", "   2.50000    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    std::filesystem::create_directory(scratch.path("data"));
    std::filesystem::create_directory(scratch.path("results"));
    scratch.write("data/in.fos", "NREF\n2\n" + dataLine(1, "1.0", "0.0") + "\n" + dataLine(2, "2.5", "-1.0") + "\n");
    scratch.write("data/beam.dat", "0.0 2.0\n");
    std::string dialogue = c.dialogue;
    for (std::size_t at; (at = dialogue.find('@')) != std::string::npos;)
      dialogue.replace(at, 1, scratch.dir().string());
    const auto result = runProgram(scratch, dialogue);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kPrompts);
    const auto lines = splitCrlf(scratch.read(c.output));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(scaledColumns(lines[2]), c.scaled);
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path("results")));
    EXPECT_FALSE(scratch.exists("data/NUL"));
    EXPECT_FALSE(scratch.exists("NUL"));
  }
}

TEST(EndToEnd, BeamLinesTheReaderCannotTakeStillMakeEntries) {
  // A heading line: entry 1 is (+0.0, +0.0), which matches negative keys only.
  EXPECT_EQ(scaledColumnsAfter("key factor\n1.0 2.0\n",
                               {{"4.0", "-1.0"}, {"-4.0", "-1.0"}, {"4.0", "0.5"}, {"4.0", "0.0"}, {"4.0", "-0.0"}}),
            (std::vector<std::string>{"   0.00000    ", "   0.00000    ", "   8.00000    ", "   8.00000    ",
                                      "   8.00000    "}));
  // «1.5 abc»: key 1.5, factor +0.0.
  EXPECT_EQ(scaledColumnsAfter("1.5 abc\n2.0 3.0\n", {{"5.0", "1.0"}, {"5.0", "1.7"}, {"5.0", "2.0"}}),
            (std::vector<std::string>{"   0.00000    ", "   15.0000    ", "   5.00000    "}));
  // «1e99 2.0»: key +Infinity, factor +0.0; matches every finite key, a NaN key matches nothing.
  EXPECT_EQ(scaledColumnsAfter("1e99 2.0\n3.0 5.0\n", {{"2.0", "5.0"}, {"2.0", "-1e30"}, {"2.0", "NaN"}}),
            (std::vector<std::string>{"   0.00000    ", "   0.00000    ", "   2.00000    "}));
}

TEST(EndToEnd, AKeyWithoutFactorOnTheLastLineIsNoEntry) {
  EXPECT_EQ(scaledColumnsAfter("1.0 2.0\n5.0", {{"2.0", "0.5"}, {"2.0", "3.0"}}),
            (std::vector<std::string>{"   4.00000    ", "   2.00000    "}));
  EXPECT_EQ(scaledColumnsAfter("1.0 2.0\n5.0\n\n  \n", {{"2.0", "3.0"}}), (std::vector<std::string>{"   2.00000    "}));
}

TEST(EndToEnd, ScalingComputesInSinglePrecisionWithFlushToZero) {
  EXPECT_EQ(scaledColumnsAfter(
                "1.0 1.0E-20\n2.0 INF\n3.0 3.0\n",
                {{"1.0E-20", "0.5"}, {"-1.0E-20", "0.5"}, {"0.0", "1.5"}, {"1.0E30", "2.5"}, {"3.0E38", "2.5"}}),
            (std::vector<std::string>{"   0.00000    ", "   0.00000    ", "           NaN", "  3.000000E+30",
                                      "      Infinity"}));
}

TEST(EndToEnd, CommentAtPositionOneLeavesNoRowAndCommentsComeFirst) {
  const auto lines = cleanRun("head\nxNREFx\n3\n# first\n1 2 3 0 0 0 1.0 0.25 0 0\n# third\ntrail\n", "0.5 2.0\n");
  const std::string row2 =
      "    1    2    3         0.0000         0.0000         0.0000   2.00000      0.250000    "
      "      0.0000  0.0000";
  EXPECT_EQ(lines, (std::vector<std::string>{"head", "xNREFx", "         3", "# first", "# third", row2,
                                             "    0    0    0" + kZeroValues, "trail"}));
}

}  // namespace
