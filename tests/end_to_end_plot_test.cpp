// SPDX-License-Identifier: MIT
// --plot FILE of the built program: the run's output, console text and status
// stay those of the run without it; the picture tells what the run did to
// each row; a picture that cannot be written ends the run after the output
// file is complete. The option's usage errors are among the command line's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::kDialogue;
using beamcorr::testing::kPrompts;
using beamcorr::testing::runProgram;
using beamcorr::testing::Scratch;

// Look-up values 0.5 .. 3.5 against a beam file with a heading line (entry 1:
// key 0, factor 0), a factor that is not a number (entry 3: key 1.5, factor 0)
// and keys 1.0 and 2.0: -0.5 is scaled by 0 (entry 1), 0.5 by 2 (entry 2),
// 1.2 by 0 (entry 3), 1.7 by 4 (entry 4), 2.5 and 3.5 left unscaled.
const std::string kInput =
    "title\nNREF\n8\n# h k l\n"
    "1 0 0 0 0 0 10 -0.5 0 0\n2 0 0 0 0 0 10 0.5 0 0\n3 0 0 0 0 0 10 1.2 0 0\n4 0 0 0 0 0 10 1.7 0 0\n"
    "5 0 0 0 0 0 10 2.5 0 0\n6 0 0 0 0 0 10 3.5 0 0\n7 0 0 0 0 0 10 NaN 0 0\nend\n";
const std::string kBeam = "key factor\n1.0 2.0\n1.5 abc\n2.0 4.0\n";

Scratch& prepared(Scratch& scratch) {
  scratch.write("in.fos", kInput);
  scratch.write("beam.dat", kBeam);
  return scratch;
}

// The sum of data-count over the bars of one outcome class.
long bars(const std::string& svg, const std::string& outcome) {
  long sum = 0;
  const std::string mark = "<rect class=\"" + outcome + "\" data-bin=\"";
  for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
    const std::size_t count = svg.find("data-count=\"", at) + 12;
    sum += std::stol(svg.substr(count, svg.find('"', count) - count));
  }
  return sum;
}

TEST(Plot, TheRunIsUnchangedAndThePictureTellsWhatItDid) {
  Scratch scratch;
  prepared(scratch);
  const auto plain = runProgram(scratch, "", "-v in.fos beam.dat plain.fos");
  const auto drawn = runProgram(scratch, "", "-v --plot picture.svg in.fos beam.dat drawn.fos");
  EXPECT_EQ(drawn.status, plain.status);
  EXPECT_EQ(drawn.out, plain.out);
  EXPECT_EQ(drawn.err, plain.err);
  EXPECT_EQ(scratch.read("drawn.fos"), scratch.read("plain.fos"));

  const std::string svg = scratch.read("picture.svg");
  ASSERT_EQ(svg.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  EXPECT_EQ(svg.substr(svg.size() - 8), "</svg>\r\n");  // lines end as every line the program writes
  EXPECT_NE(svg.find(">Beam correction of in.fos</text>"), std::string::npos);
  EXPECT_NE(svg.find(">7 rows: 2 scaled by a non-zero factor, 2 scaled by 0, 3 left unscaled; 4 beam entries, 2 "
                     "unreadable beam lines</text>"),
            std::string::npos);
  EXPECT_EQ(bars(svg, "scaled"), 2);
  EXPECT_EQ(bars(svg, "zero"), 2);
  EXPECT_EQ(bars(svg, "unscaled"), 2);  // the NaN row is counted, not drawn
  // The curve steps at the keys the look-up reaches: 0 (the heading), 1.0, 1.5, 2.0.
  EXPECT_NE(svg.find("<circle class=\"entry\" data-entry=\"2\""), std::string::npos);
  EXPECT_NE(svg.find("<circle class=\"entry\" data-entry=\"4\""), std::string::npos);
  EXPECT_NE(svg.find("<path class=\"unreadable\" data-entry=\"1\""), std::string::npos);
  EXPECT_NE(svg.find("<path class=\"unreadable\" data-entry=\"3\""), std::string::npos);

  // Interpolated, the entries read without error (keys 1.0 and 2.0) give
  // every row below 2.0 a factor, and the line joins them.
  const auto joined = runProgram(scratch, "", "--interpolate --divide --plot joined.svg in.fos beam.dat joined.fos");
  EXPECT_EQ(joined.status, 0);
  const std::string line = scratch.read("joined.svg");
  EXPECT_NE(line.find(">factor, dividing (straight between the entries)</text>"), std::string::npos);
  EXPECT_EQ(bars(line, "scaled"), 4);
  EXPECT_EQ(bars(line, "zero"), 0);
  EXPECT_EQ(bars(line, "unscaled"), 2);
}

// In the dialogue the prompts stay as they are and the title names the file as typed;
// --plot=FILE is the same option; the last one given counts.
TEST(Plot, DialogueAndOptionForms) {
  Scratch scratch;
  prepared(scratch);
  const auto result = runProgram(scratch, kDialogue, "--plot=first.svg --plot 'my picture.svg'");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kPrompts);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(scratch.read("my picture.svg").find("<title>Beam correction of in.fos</title>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scratch.dir() / "first.svg"));

  // "-" is standard output; a reflection file from standard input is named so.
  const auto piped = runProgram(scratch, kInput, "--plot - - beam.dat piped.fos");
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(piped.out.find("<title>Beam correction of standard input</title>"), std::string::npos);
  EXPECT_EQ(scratch.read("piped.fos"), scratch.read("out.fos"));
}

// The picture is written after the output file is complete; a failure to
// connect or write it ends the run with the fatal report for channel 4.
TEST(Plot, APictureThatCannotBeWrittenEndsTheRun) {
  struct Case {
    const char* plot;
    int status;
    std::string report;
  };
  const Case cases[] = {
      // Bound already as the output file: connected read only, so the output is kept.
      {"out.fos", 47, "beamcorr: severe (47): write to READONLY file, unit 4, file "},
      {"in.fos", 47, "beamcorr: severe (47): write to READONLY file, unit 4, file "},
      {"missing/p.svg", 29, "beamcorr: severe (29): file not found, unit 4, file "},
      {"/dev/full", 38, "beamcorr: severe (38): error during write, unit 4, file /dev/full"},
  };
  Scratch reference;
  prepared(reference);
  ASSERT_EQ(runProgram(reference, "", "in.fos beam.dat out.fos").status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plot);
    Scratch scratch;
    prepared(scratch);
    const auto result = runProgram(scratch, "", std::string("--plot ") + c.plot + " in.fos beam.dat out.fos");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.report().substr(0, c.report.size()), c.report) << result.err;
    EXPECT_EQ(scratch.read("out.fos"), reference.read("out.fos"));
    EXPECT_EQ(scratch.read("in.fos"), kInput);
  }
}

}  // namespace
