// SPDX-License-Identifier: MIT
// The correction's options on the built program: --interpolate and --divide
// (the factor each row gets, keys that do not increase), --strict (status 3
// after a complete run, one line per kind) and what --verbose tells of the
// same runs, with the lists of line numbers at their length limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::crlfLines;
using beamcorr::testing::runProgram;
using beamcorr::testing::RunResult;
using beamcorr::testing::Scratch;

// A data line with the scaled value 10 and the given look-up key.
std::string dataLine(const std::string& key) { return "1 2 3 0 0 0 10 " + key + " 0 0\n"; }

// A reflection file: header, count, the block lines given, a trailer.
std::string reflectionFile(const std::vector<std::string>& block) {
  std::string text = "title\nNREF\n" + std::to_string(block.size()) + "\n";
  for (const auto& line : block) text += line;
  return text + "end\n";
}

// The scaled-value columns (61 to 74, blanks cut) of every row of an output file.
std::vector<std::string> scaledValues(const std::string& output) {
  std::vector<std::string> values;
  for (std::size_t start = 0, end; (end = output.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (end - start != 108) continue;
    std::string field = output.substr(start + 60, 14);
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
    values.push_back(field);
  }
  return values;
}

RunResult run(Scratch& scratch, const std::string& reflections, const std::string& beams, const std::string& options,
              const std::string& output = "out.fos") {
  scratch.write("in.fos", reflections);
  scratch.write("beam.dat", beams);
  return runProgram(scratch, "", options + " in.fos beam.dat " + output);
}

// Keys 1 and 2 with factors 2 and 4; look-up values below, at and between
// the keys and above them. The step rule takes the first key above the value;
// interpolation takes a key's own factor and the line between the keys.
TEST(Correction, FactorsOfEachRule) {
  const std::string input = reflectionFile(
      {"# h k l\n", dataLine("0.5"), dataLine("1.0"), dataLine("1.5"), dataLine("2.0"), dataLine("2.5")});
  const std::string beams = "1.0 2.0\n2.0 4.0\n";
  struct Case {
    const char* options;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"", {"20.0000", "40.0000", "40.0000", "10.00000", "10.00000"}},
      {"--interpolate", {"20.0000", "20.0000", "30.0000", "40.0000", "10.00000"}},
      {"--divide", {"5.00000", "2.50000", "2.50000", "10.00000", "10.00000"}},
      {"--interpolate --divide", {"5.00000", "5.00000", "3.33333", "2.50000", "10.00000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Scratch scratch;
    const auto result = run(scratch, input, beams, c.options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(scaledValues(scratch.read("out.fos")), c.values);
  }
}

// --divide leaves a row whose factor is 0 unscaled (instead of dividing by
// 0) and counts it with the uncovered rows; multiplying makes it zero.
TEST(Correction, DivideByAZeroFactorLeavesTheRowUnscaled) {
  const std::string input = reflectionFile({"# h k l\n", dataLine("0.5"), dataLine("1.5"), dataLine("2.5")});
  const std::string beams = "1.0 0.0\n2.0 4.0\n";
  Scratch scratch;
  const auto divided = run(scratch, input, beams, "-v --strict --divide");
  EXPECT_EQ(divided.status, 3);
  EXPECT_EQ(scaledValues(scratch.read("out.fos")), (std::vector<std::string>{"10.00000", "2.50000", "10.00000"}));
  EXPECT_EQ(divided.err,
            "beamcorr: 4 block lines read: 3 reflection records, 1 comment line; 3 rows written\n"
            "beamcorr: the block's first line (reflection file line 4) is a comment line: copied as the column "
            "heading, not a row\n"
            "beamcorr: 1 row scaled by a non-zero factor (step rule, divided by it)\n"
            "beamcorr: 2 rows left unscaled (reflection file lines 5, 7): no beam key above its look-up value, 2.5; "
            "1 for the factor 0 of beam file line 1\n"
            "beamcorr: 2 beam entries read\n"
            "beamcorr: strict: 2 rows left unscaled (reflection file lines 5, 7)\n");
  const auto multiplied = run(scratch, input, beams, "", "plain.fos");
  EXPECT_EQ(scaledValues(scratch.read("plain.fos")), (std::vector<std::string>{"0.00000", "40.0000", "10.00000"}));
}

// Keys that do not increase end an --interpolate run before any row, with
// one line naming the key's line (also when its factor stands on a later
// line, and counting lines that failed to read, which are left out).
TEST(Correction, InterpolationNeedsRisingKeys) {
  struct Case {
    const char* what;
    std::string beams;
    int line;
  };
  const Case cases[] = {
      {"a tie", "1.0 2.0\n2.0 3.0\n2.0 4.0\n", 3},
      {"a fall after blank lines", "1.0 2.0\n\n\n0.5 3.0\n", 4},
      {"a key whose factor is on the next line", "1.0 2.0\n\n0.5\n3.0\n", 3},
      {"a heading is left out", "key factor\n1.0 2.0\n0.5 3.0\n", 3},
      {"a NaN key", "1.0 2.0\nNaN 1.0\n", 2},
  };
  const std::string input = reflectionFile({"# h k l\n", dataLine("0.5"), "# note\n", dataLine("1.5")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const auto result = run(scratch, input, c.beams, "--interpolate -v --strict");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "beamcorr: " + scratch.path("beam.dat") + ":" + std::to_string(c.line) +
                              ": beam keys must increase for --interpolate\n");
    // Header, count and comment lines; no row and no trailer.
    EXPECT_EQ(scratch.read("out.fos"), crlfLines({"title", "NREF", "         4", "# h k l", "# note"}));
    // Without --interpolate the same table is taken.
    EXPECT_EQ(run(scratch, input, c.beams, "", "plain.fos").status, 0);
  }
}

// --strict: the output file is written whole, as without it; then one line
// per kind and status 3; a run that scaled every reflection by a factor ends
// as usual. --verbose tells the same runs.
TEST(Correction, StrictAndVerbose) {
  struct Case {
    const char* what;
    std::string reflections, beams;
    std::string summary;  // --verbose
    std::string strict;   // --strict
  };
  const std::string covered = reflectionFile({"# h k l\n", dataLine("0.5"), dataLine("0.7")});
  const Case cases[] = {
      {"a heading in the beam file", reflectionFile({dataLine("0.1"), dataLine("-0.5"), dataLine("0.5")}),
       "wavelength factor\n0.6 2.0\n",
       "beamcorr: 3 block lines read: 3 reflection records, 0 comment lines; 2 rows written\n"
       "beamcorr: the block's first line (reflection file line 4) is a reflection record: the first one is never "
       "written as a row\n"
       "beamcorr: 1 row scaled by a non-zero factor\n"
       "beamcorr: 1 row scaled by 0 (reflection file line 5): the factor 0 of beam file line 1\n"
       "beamcorr: 2 beam entries read, 1 of them from a line that did not read as two numbers (beam file line 1)\n",
       "beamcorr: strict: 1 row scaled by 0 (reflection file line 5)\n"
       "beamcorr: strict: 1 beam file line that did not read as two numbers (beam file line 1)\n"},
      {"a table that does not cover the data",
       reflectionFile({"# h k l\n", dataLine("0.5"), dataLine("0.9"), dataLine("NaN"), dataLine("0.7")}),
       "0.6 2.0\n0.7 3.0\n",
       "beamcorr: 5 block lines read: 4 reflection records, 1 comment line; 4 rows written\n"
       "beamcorr: the block's first line (reflection file line 4) is a comment line: copied as the column heading, "
       "not a row\n"
       "beamcorr: 1 row scaled by a non-zero factor\n"
       "beamcorr: 3 rows left unscaled (reflection file lines 6, 7, 8): no beam key above their look-up values, 0.7 "
       "to 0.9, and NaN\n"
       "beamcorr: 2 beam entries read\n",
       "beamcorr: strict: 3 rows left unscaled (reflection file lines 6, 7, 8)\n"},
      {"comment lines in the block",
       reflectionFile({"# h k l\n", dataLine("0.5"), "# a note\n", dataLine("0.5"), "#\n"}), "1.0 2.0\n",
       "beamcorr: 5 block lines read: 2 reflection records, 3 comment lines; 4 rows written\n"
       "beamcorr: the block's first line (reflection file line 4) is a comment line: copied as the column heading, "
       "not a row\n"
       "beamcorr: 2 comment lines after the first also written as rows of zeros (reflection file lines 6, 8)\n"
       "beamcorr: 2 rows scaled by a non-zero factor\n"
       "beamcorr: 1 beam entry read\n",
       "beamcorr: strict: 2 comment lines written as rows of zeros (reflection file lines 6, 8)\n"},
      {"every reflection scaled", covered, "1.0 2.0\n",
       "beamcorr: 3 block lines read: 2 reflection records, 1 comment line; 2 rows written\n"
       "beamcorr: the block's first line (reflection file line 4) is a comment line: copied as the column heading, "
       "not a row\n"
       "beamcorr: 2 rows scaled by a non-zero factor\n"
       "beamcorr: 1 beam entry read\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    ASSERT_EQ(run(scratch, c.reflections, c.beams, "", "plain.fos").status, 0);
    const auto strict = run(scratch, c.reflections, c.beams, "--strict", "strict.fos");
    EXPECT_EQ(strict.status, c.strict.empty() ? 0 : 3);
    EXPECT_EQ(strict.err, c.strict);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(scratch.read("strict.fos"), scratch.read("plain.fos"));
    const auto verbose = run(scratch, c.reflections, c.beams, "-v", "verbose.fos");
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err, c.summary);
    EXPECT_EQ(scratch.read("verbose.fos"), scratch.read("plain.fos"));
    const auto both = run(scratch, c.reflections, c.beams, "--strict -v", "both.fos");
    EXPECT_EQ(both.status, strict.status);
    EXPECT_EQ(both.err, c.summary + c.strict);
  }
}

// Every list of line numbers holds five numbers, then "...": at five the
// list is whole, at six the sixth is left out.
TEST(Correction, LineListsAtTheirLimit) {
  // n lines of a kind in the block or the beam file; the line that lists them.
  struct Kind {
    const char* what;
    std::string (*reflections)(int n);
    std::string (*beams)(int n);
    std::string listed;  // the part of standard error with the list, for n = 6
  };
  static const auto rows = [](const std::string& line, int n) {
    std::vector<std::string> block{"# h k l\n"};
    for (int i = 0; i < n; ++i) block.push_back(line);
    block.push_back(dataLine("0.7"));  // scaled by 2
    return reflectionFile(block);
  };
  const Kind kinds[] = {
      {"rows left unscaled", [](int n) { return rows(dataLine("5"), n); }, [](int) { return std::string("1 2\n"); },
       "rows left unscaled (reflection file lines 5, 6, 7, 8, 9, ...)"},
      {"rows scaled by 0", [](int n) { return rows(dataLine("0.5"), n); },
       [](int) { return std::string("0.6 0\n1 2\n"); }, "rows scaled by 0 (reflection file lines 5, 6, 7, 8, 9, ...)"},
      {"comment rows", [](int n) { return rows("# c\n", n); }, [](int) { return std::string("1 2\n"); },
       "comment lines written as rows of zeros (reflection file lines 5, 6, 7, 8, 9, ...)"},
      {"unreadable beam lines", [](int) { return rows(dataLine("0.5"), 1); },
       [](int n) {
         std::string text;
         for (int i = 0; i < n; ++i) text += "x y\n";
         return text + "1 2\n";
       },
       "beam file lines that did not read as two numbers (beam file lines 1, 2, 3, 4, 5, ...)"},
      {"beam lines of zero factors",
       [](int n) {
         std::vector<std::string> block{"# h k l\n"};
         for (int i = 0; i < n; ++i) block.push_back(dataLine(std::to_string(i) + ".5"));
         return reflectionFile(block);
       },
       [](int n) {
         std::string text;
         for (int i = 1; i <= n; ++i) text += std::to_string(i) + " 0\n";
         return text;
       },
       "the factor 0 of beam file lines 1, 2, 3, 4, 5, ...\n"},
  };
  for (const Kind& kind : kinds) {
    for (const int n : {5, 6}) {
      SCOPED_TRACE(std::string(kind.what) + ", " + std::to_string(n));
      Scratch scratch;
      const auto result = run(scratch, kind.reflections(n), kind.beams(n), "-v --strict");
      EXPECT_EQ(result.status, 3);
      std::string listed = kind.listed;
      if (n == 5) listed.replace(listed.find(", ..."), 5, "");
      EXPECT_NE(result.err.find(listed), std::string::npos) << result.err;
      if (n == 5) {
        EXPECT_EQ(result.err.find("..."), std::string::npos) << result.err;
      }
    }
  }
}

}  // namespace
