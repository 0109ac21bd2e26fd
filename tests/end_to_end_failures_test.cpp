// SPDX-License-Identifier: MIT
// Whole runs that end with a fatal report: the report line, the exit status
// and what the output file holds at that point.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::crlfLines;
using beamcorr::testing::kDialogue;
using beamcorr::testing::kPrompts;
using beamcorr::testing::runProgram;
using beamcorr::testing::Scratch;

const std::string kFormattedRead = "Internal Formatted Read";
const std::string kListRead = "Internal List-Directed Read";
const std::string kEndOfFile = "end-of-file during read, unit ";

// Each failure of the reflection file's layout: the report, the status, what
// the output holds, and the location line that comes first on standard error
// ("beamcorr: <in.fos's absolute name>:<line>: <text>").
TEST(EndToEndFailures, ReflectionFileLayout) {
  struct Case {
    const char* what;
    std::string input;
    std::string output;
    int status;
    std::string report;    // after "beamcorr: severe (N): "; an empty file name means in.fos
    std::string location;  // after "beamcorr: <in.fos>:"
  };
  const Case cases[] = {
      {"no NREF line", "first  \nsecond\n", crlfLines({"first", "second"}), 24, kEndOfFile + "1, file ",
       "3: (end of file)"},
      {"file ends after NREF", "h\nNREF\n", crlfLines({"h", "NREF"}), 24, kEndOfFile + "1, file ", "3: (end of file)"},
      {"count field not an integer", "NREF\n12a\n1 2 3\n", crlfLines({"NREF"}), 64,
       "input conversion error, unit -5, file " + kFormattedRead, "2: 12a"},
      {"block shorter than the count", "NREF\n3\n# c\n1 1 1 1 1 1 1 1 1 1\n", crlfLines({"NREF", "         3", "# c"}),
       24, kEndOfFile + "1, file ", "5: (end of file)"},
      {"nine values", "NREF\n2\n# c\n1 2 3 4 5 6 7 8 9\nT\n", crlfLines({"NREF", "         2", "# c"}), 24,
       kEndOfFile + "-5, file " + kListRead, "4: 1 2 3 4 5 6 7 8 9"},
      {"blank data line", "NREF\n2\n# c\n   \n", crlfLines({"NREF", "         2", "# c"}), 24,
       kEndOfFile + "-5, file " + kListRead, "4: (blank line)"},
      {"'#' after a blank", "NREF\n1\n #1 2 3 4 5 6 7 8 9 10\n", crlfLines({"NREF", "         1"}), 59,
       "list-directed I/O syntax error, unit -5, file " + kListRead, "3:  #1 2 3 4 5 6 7 8 9 10"},
      {"integer out of range", "NREF\n1\n1 2 99999999999 0 0 0 0 0 0 0\n", crlfLines({"NREF", "         1"}), 64,
       "input conversion error, unit -5, file " + kListRead, "3: 1 2 99999999999 0 0 0 0 0 0 0"},
      {"a lone Ctrl-Z line ends the file", "h\n\x1a\nNREF\n", crlfLines({"h"}), 24, kEndOfFile + "1, file ",
       "2: (end of file)"},
      {"blanks beyond the line buffer", "h NREF\n2\n1 2 3 4 5 6 7 8 9 10\n" + std::string(512, ' ') + "x\n",
       crlfLines({"h NREF", "         2"}), 24, kEndOfFile + "-5, file " + kListRead, "4: (blank line)"},
      {"control characters and a long line, CR LF ends", "NREF\r\n1\r\n1\t2\x7f 3" + std::string(100, 'x') + "\r\n",
       crlfLines({"NREF", "         1"}), 59, "list-directed I/O syntax error, unit -5, file " + kListRead,
       "3: 1?2? 3" + std::string(74, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.write("in.fos", c.input);
    scratch.write("beam.dat", "1.0 2.0\n");
    const auto result = runProgram(scratch, kDialogue);
    std::string report = c.report;
    if (report.ends_with("file ")) report += scratch.path("in.fos");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.report(), "beamcorr: severe (" + std::to_string(c.status) + "): " + report);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "beamcorr: " + scratch.path("in.fos") + ":" + c.location);
    EXPECT_EQ(scratch.read("out.fos"), c.output);
    EXPECT_EQ(result.out, kPrompts);
  }
}

// A bad value deep in a large file: the location line names its line, and the
// report's own lines follow unchanged.
TEST(EndToEndFailures, LocationLineOfADataLineDeepInALargeFile) {
  Scratch scratch;
  std::string input = "title\nNREF\n    200000\n# h k l\n";
  for (int line = 5; line <= 200003; ++line)
    input += line == 150000 ? "1 2 3 1.0 2.0 3.0 1e39 1 1 1\n" : "1 2 3 1.0 2.0 3.0 4.0 0.5 1 1\n";
  scratch.write("in.fos", input);
  scratch.write("beam.dat", "1.0 2.0\n");
  const auto result = runProgram(scratch, "", "in.fos beam.dat out.fos");
  EXPECT_EQ(result.status, 64);
  EXPECT_EQ(result.err.substr(0, result.err.find("\nImage")),
            "beamcorr: " + scratch.path("in.fos") +
                ":150000: 1 2 3 1.0 2.0 3.0 1e39 1 1 1\n"
                "beamcorr: severe (64): input conversion error, unit -5, file Internal List-Directed Read");
}

// Only reads of the reflection and beam files have a location line: not the
// console's, not a connection's, not a write's.
TEST(EndToEndFailures, NoLocationLineOutsideTheReadsOfTheTwoInputFiles) {
  struct Case {
    const char* what;
    std::string dialogue;
    int status;
  };
  const Case cases[] = {
      {"console input ends", "in.fos\n", 24},
      {"missing beam file", "in.fos\nnone.dat\nout.fos\n", 29},
      {"output names the reflection file", "in.fos\nbeam.dat\nin.fos\n", 47},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.write("in.fos", "NREF\n0\n");
    scratch.write("beam.dat", "1.0 2.0\n");
    const auto result = runProgram(scratch, c.dialogue);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err.rfind("beamcorr: severe (", 0), 0u) << result.err;
  }
}

// A mistyped input name ends the run at its connection; nothing is created,
// and the stack trace names the routines down to the driver.
TEST(EndToEndFailures, MissingInputFileEndsTheRunAtItsConnection) {
  struct Case {
    const char* what;
    std::string dialogue;
    std::string report;  // after "beamcorr: severe (29): "; "@" is the scratch folder
    std::size_t prompts;
  };
  const Case cases[] = {
      {"reflection file", "in.fso\nbeam.dat\nout.fos\n", "file not found, unit 1, file @/in.fso", 1},
      {"beam file", "in.fos\nbaem.dat\nout.fos\n", "file not found, unit 2, file @/baem.dat", 2},
      {"reflection file in a missing folder", "runs/in.fos\nbeam.dat\nout.fos\n",
       "file not found, unit 1, file @/runs/in.fos", 1},
      {"beam file as a path", "in.fos\n./sub/beam.dat\nout.fos\n", "file not found, unit 2, file @/sub/beam.dat", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.write("in.fos", "NREF\n0\n");
    scratch.write("beam.dat", "1.0 2.0\n");
    std::filesystem::create_directory(scratch.path("sub"));
    const auto result = runProgram(scratch, c.dialogue);
    std::string report = c.report;
    report.replace(report.find('@'), 1, scratch.dir().string());
    EXPECT_EQ(result.status, 29);
    EXPECT_EQ(result.report(), "beamcorr: severe (29): " + report);
    std::size_t promptsEnd = 0;
    for (std::size_t p = 0; p < c.prompts; ++p) promptsEnd = kPrompts.find("\r\n", promptsEnd) + 2;
    EXPECT_EQ(result.out, kPrompts.substr(0, promptsEnd));
    const auto routines = result.tracedRoutines();
    EXPECT_NE(std::find(routines.begin(), routines.end(), "runDriver"), routines.end()) << result.err;
    EXPECT_NE(std::find(routines.begin(), routines.end(), "fatalIoError"), routines.end()) << result.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".dialogue", ".stderr", ".stdout", "beam.dat", "in.fos", "sub"}));
  }
}

TEST(EndToEndFailures, ConsoleInputEndingBeforeTheThirdName) {
  Scratch scratch;
  scratch.write("in.fos", "NREF\n0\n");
  scratch.write("beam file.dat", "1.0 2.0\n");
  const auto result = runProgram(scratch, "in.fos\n'beam file.dat'\n");
  EXPECT_EQ(result.status, 24);
  EXPECT_EQ(result.report(), "beamcorr: severe (24): end-of-file during read, unit 5, file CONIN$");
  EXPECT_EQ(result.out, kPrompts);
  EXPECT_FALSE(scratch.exists("out.fos"));
}

TEST(EndToEndFailures, BeamFileReadFailureEndsTheRun) {
  // Reading a process's own memory at offset 0 fails with EIO: a read failure
  // that does not advance the file, which must not be counted as entries for ever.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  Scratch scratch;
  scratch.write("in.fos", "NREF\n2\n# c\n1 2 3 0 0 0 0 0 0 0\nT\n");
  const auto result = runProgram(scratch, "in.fos\n'/proc/self/mem'\nout.fos\n");
  EXPECT_EQ(result.status, 39);
  EXPECT_EQ(result.report(), "beamcorr: severe (39): error during read, unit 2, file /proc/self/mem");
  EXPECT_EQ(result.err.rfind("beamcorr: /proc/self/mem:1: (read failed)\nbeamcorr: Input/output error\n", 0), 0u)
      << result.err;
  EXPECT_EQ(scratch.read("out.fos"), crlfLines({"NREF", "         2", "# c"}));
}

}  // namespace
