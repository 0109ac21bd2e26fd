// SPDX-License-Identifier: MIT
// The command line of the built program: the three file names as operands,
// "-" for a standard stream, "--", the usage errors, --help and --version
// (also onto a standard output that cannot take them) and --verbose.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
using beamcorr::testing::RunResult;
using beamcorr::testing::Scratch;

const std::string kInput = "title\nNREF\n3\n# h k l\n1 0 0 0 0 0 10.0 0.5 0 0\n2 0 0 0 0 0 10.0 1.5 0 0\nend\n";
const std::string kBeam = "1.0 2.0\n";
// The row of record 2 is scaled (0.5 < 1.0: 10 * 2), that of record 3 is not.
const std::string kExpected = crlfLines({"title", "NREF", "         3", "# h k l",
                                         "    1    0    0         0.0000         0.0000         0.0000   20.0000      "
                                         "0.500000          0.0000  0.0000",
                                         "    2    0    0         0.0000         0.0000         0.0000  10.00000       "
                                         "1.50000          0.0000  0.0000",
                                         "end"});

Scratch& prepared(Scratch& scratch) {
  scratch.write("in.fos", kInput);
  scratch.write("beam.dat", kBeam);
  return scratch;
}

// The files of the scratch folder, the harness's own (.dialogue, .stdout, .stderr) left out.
std::vector<std::string> files(const Scratch& scratch) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
    if (entry.path().filename().string()[0] != '.') names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A shell command line run in the scratch folder, BINARY standing for the program.
RunResult runShell(const Scratch& scratch, std::string command) {
  command.replace(command.find("BINARY"), 6, "'" BEAMCORR_BINARY "'");
  const int raw = std::system(("cd '" + scratch.dir().string() + "' && " + command + " 2> .stderr").c_str());
  RunResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.err = scratch.read(".stderr");
  return result;
}

// Three operands give the dialogue's output file byte for byte, with no
// prompt and nothing read from standard input (which names other files here).
TEST(CommandLine, ThreeNamesRunAsTheDialogueDoes) {
  Scratch dialogue, operands;
  const auto typed = runProgram(prepared(dialogue), kDialogue);
  const auto given = runProgram(prepared(operands), "other.fos\nother.dat\nother.out\n", "in.fos beam.dat out.fos");
  EXPECT_EQ(typed.status, 0);
  EXPECT_EQ(typed.out, kPrompts);
  EXPECT_EQ(dialogue.read("out.fos"), kExpected);
  EXPECT_EQ(given.status, 0);
  EXPECT_EQ(given.out, "");
  EXPECT_EQ(given.err, "");
  EXPECT_EQ(operands.read("out.fos"), kExpected);
  EXPECT_EQ(files(operands), (std::vector<std::string>{"beam.dat", "in.fos", "out.fos"}));
}

// Operands are names as they stand: blanks, commas, quotes and '*' belong to
// them, and they are prepared and connected as typed names are.
TEST(CommandLine, OperandsAreTakenLiterally) {
  struct Case {
    const char* what;
    std::string arguments;                 // shell words
    std::string reflection, beam, output;  // the files written before the run
    int status;
    std::string written;  // the output file expected, "" when none is written
    std::string report;   // "beamcorr: severe ..." with @ for the scratch folder
  };
  const Case cases[] = {
      {"blanks, commas, quotes and a star", R"('my run, "1".fos' 'b*.dat' 'o u t.fos')", "my run, \"1\".fos", "b*.dat",
       "", 0, "o u t.fos", ""},
      {"leading and trailing blanks dropped", "'  in.fos  ' beam.dat out.fos", "in.fos", "beam.dat", "", 0, "out.fos",
       ""},
      {"NUL as the beam file", "in.fos NUL out.fos", "in.fos", "", "", 0, "out.fos", ""},
      {"a missing reflection file", "none.fos beam.dat out.fos", "", "beam.dat", "", 29, "",
       "beamcorr: severe (29): file not found, unit 1, file @/none.fos"},
      {"a missing beam file", "in.fos none.dat out.fos", "in.fos", "", "", 29, "",
       "beamcorr: severe (29): file not found, unit 2, file @/none.dat"},
      {"an empty name", "in.fos beam.dat ''", "in.fos", "beam.dat", "", 29, "",
       "beamcorr: severe (29): file not found, unit 3, file "},
      {"the output names the input", "in.fos beam.dat in.fos", "in.fos", "beam.dat", "", 47, "",
       "beamcorr: severe (47): write to READONLY file, unit 3, file @/in.fos"},
      {"-- before a name that starts with '-'", "-- -x beam.dat out.fos", "-x", "beam.dat", "", 0, "out.fos", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    if (!c.reflection.empty()) scratch.write(c.reflection, kInput);
    if (!c.beam.empty()) scratch.write(c.beam, kBeam);
    const auto result = runProgram(scratch, "", c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    if (!c.written.empty()) {
      // As the dialogue gives it for the same files.
      Scratch reference;
      reference.write("in.fos", kInput);
      reference.write("beam.dat", c.beam.empty() ? "" : kBeam);
      ASSERT_EQ(runProgram(reference, kDialogue).status, 0);
      EXPECT_EQ(scratch.read(c.written), reference.read("out.fos"));
      EXPECT_EQ(result.err, "");
    }
    if (!c.report.empty()) {
      std::string report = c.report;
      if (const auto at = report.find('@'); at != std::string::npos) report.replace(at, 1, scratch.dir().string());
      EXPECT_EQ(result.report(), report);
    }
  }
}

// A name with more than blanks behind its 256th character is refused with
// 43, typed or given, before anything is opened: the file its first 256
// characters name (here an existing reflection file) is neither read nor
// overwritten, and nothing is created.
TEST(CommandLine, NamesLongerThan256CharactersAreRefused) {
  const std::string name256 = "d/" + std::string(250, 'y') + ".fos";  // the longest name a channel holds
  struct Case {
    const char* what;
    std::string arguments;  // shell words; "" for the dialogue
    std::string dialogue;
    int status;
    int unit;  // of the refusal
  };
  const Case cases[] = {
      {"output operand", "in.fos beam.dat " + name256 + "z", "", 43, 3},
      {"typed output name", "", "in.fos\nbeam.dat\n" + name256 + "z\n", 43, 3},
      {"reflection operand", name256 + "z beam.dat out.fos", "", 43, 1},
      {"operand longer than the 512-character field", "in.fos beam.dat '" + name256 + std::string(300, ' ') + "z'", "",
       43, 3},
      {"256 characters, then blanks", "in.fos beam.dat '" + name256 + "   '", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    prepared(scratch);
    std::filesystem::create_directory(scratch.path("d"));
    scratch.write(name256, kInput);
    const auto result = runProgram(scratch, c.dialogue, c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path("d")), {}), 1);
    if (c.status == 0) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(scratch.read(name256), kExpected);
      continue;
    }
    EXPECT_EQ(result.report(), "beamcorr: severe (43): file name specification error, unit " + std::to_string(c.unit) +
                                   ", file " + name256);
    EXPECT_EQ(scratch.read(name256), kInput);
    EXPECT_FALSE(std::filesystem::exists(scratch.path("out.fos")));
  }
}

// "-" is standard input for one input file and standard output for the
// output file; so the program is a filter, also reading from a pipe.
TEST(CommandLine, DashIsAStandardStream) {
  Scratch scratch;
  prepared(scratch);
  const auto filter = runShell(scratch, "BINARY - beam.dat - < in.fos > filtered.fos");
  EXPECT_EQ(filter.status, 0);
  EXPECT_EQ(scratch.read("filtered.fos"), kExpected);
  const auto piped = runShell(scratch, "cat beam.dat | BINARY in.fos - piped.fos");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(scratch.read("piped.fos"), kExpected);
  const auto pipedIn = runShell(scratch, "cat in.fos | BINARY - beam.dat - | cat > pipedin.fos");
  EXPECT_EQ(pipedIn.status, 0);
  EXPECT_EQ(scratch.read("pipedin.fos"), kExpected);
  // The reports name the streams as the console channels do.
  const auto empty = runShell(scratch, "BINARY - beam.dat out.fos < /dev/null");
  EXPECT_EQ(empty.status, 24);
  EXPECT_EQ(empty.err.substr(0, empty.err.find("\nImage")),
            "beamcorr: CONIN$:1: (end of file)\n"
            "beamcorr: severe (24): end-of-file during read, unit 1, file CONIN$");
}

// A filter whose reader stops early ends quietly with 141, as one killed by
// SIGPIPE; a named pipe as the output file still reports the failed write.
TEST(CommandLine, ReaderThatStopsEndsAFilterQuietly) {
  Scratch scratch;
  std::string input = "NREF\n3000\n# c\n";
  for (int i = 1; i < 3000; ++i) input += "1 0 0 0 0 0 10.0 0.5 0 0\n";  // more than a pipe holds
  scratch.write("in.fos", input);
  scratch.write("beam.dat", kBeam);
  const auto filter =
      runShell(scratch, "{ BINARY - beam.dat - < in.fos 2> .err; echo $? > .status; } | head -3 > head.txt");
  EXPECT_EQ(scratch.read(".status"), "141\n");
  EXPECT_EQ(scratch.read(".err"), "");
  EXPECT_EQ(scratch.read("head.txt"), crlfLines({"NREF", "      3000", "# c"}));

  ASSERT_EQ(::mkfifo(scratch.path("fifo").c_str(), 0600), 0);
  const auto named =
      runShell(scratch, "{ timeout 20 sh -c 'head -c 10 < fifo' > /dev/null 2>&1 & } && BINARY in.fos beam.dat fifo");
  EXPECT_EQ(named.status, 38);
  EXPECT_EQ(named.err.substr(0, named.err.find("\nImage")),
            "beamcorr: Broken pipe\nbeamcorr: severe (38): error during write, unit 3, file " + scratch.path("fifo"));
}

// A command line the program does not take: nothing run, no file touched,
// standard output empty, two lines on standard error, status 2.
TEST(CommandLine, UsageErrors) {
  const std::string kTry = "Try 'beamcorr --help' for more information.\n";
  const std::string kExpected3 = "beamcorr: expected 3 file names (reflection file, beam file, output file), got ";
  struct Case {
    const char* arguments;
    std::string firstLine;
  };
  const Case cases[] = {
      {"--verison", "beamcorr: unrecognized option '--verison'"},
      {"-V", "beamcorr: unrecognized option '-V'"},
      {"--help=x", "beamcorr: unrecognized option '--help=x'"},
      {"in.fos beam.dat out.fos -x", "beamcorr: unrecognized option '-x'"},
      {"-x --help", "beamcorr: unrecognized option '-x'"},
      {"in.fos", kExpected3 + "1"},
      {"in.fos beam.dat", kExpected3 + "2"},
      {"-v in.fos beam.dat out.fos extra", kExpected3 + "4"},
      {"- - out.fos", "beamcorr: standard input can be only one of the two input files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    Scratch scratch;
    prepared(scratch);
    const auto result = runProgram(scratch, kDialogue, c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.firstLine + "\n" + kTry);
    EXPECT_EQ(files(scratch), (std::vector<std::string>{"beam.dat", "in.fos"}));
  }
}

// --help and --version answer on standard output and start no run; the first
// of them decides.
TEST(CommandLine, HelpAndVersion) {
  struct Case {
    const char* arguments;
    std::vector<std::string> shown;  // texts standard output must hold
  };
  const std::string version = "beamcorr " BEAMCORR_VERSION "\n";
  const Case cases[] = {
      {"--help",
       {"Usage: beamcorr [OPTION]... [REFLECTIONS BEAM OUTPUT]", "beamcorr sample.fos beam.dat corrected.fos",
        "beamcorr - beam.dat - < sample.fos > corrected.fos", "<<EOF", "--verbose", "--interpolate", "--divide",
        "--strict", "man beamcorr"}},
      {"-h", {"Usage: beamcorr"}},
      {"--version", {version}},
      {"extra --version --help", {version}},
      {"-v --help -x", {"Usage: beamcorr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    Scratch scratch;
    prepared(scratch);
    const auto result = runProgram(scratch, kDialogue, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    if (c.shown[0] == version) {
      EXPECT_EQ(result.out, version);
    }
    for (const auto& text : c.shown) EXPECT_NE(result.out.find(text), std::string::npos) << text;
    EXPECT_EQ(files(scratch), (std::vector<std::string>{"beam.dat", "in.fos"}));
  }
}

// An answer that cannot be written: the reason on standard error, status 1.
TEST(CommandLine, HelpOntoAStandardOutputThatCannotTakeIt) {
  struct Case {
    const char* command;
    std::string err;
  };
  const Case cases[] = {
      {"BINARY --help > /dev/full", "beamcorr: write error: No space left on device\n"},
      {"BINARY --version > /dev/full", "beamcorr: write error: No space left on device\n"},
      {"BINARY --help >&-", "beamcorr: write error: Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Scratch scratch;
    const auto result = runShell(scratch, c.command);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

// --verbose: the summary after a complete run, the output file unchanged.
TEST(CommandLine, VerboseSummary) {
  Scratch scratch;
  std::string input = "NREF\n6\n# h k l\n";
  for (const char* key : {"0.5", "2.5", "NaN", "0.8", "3.5"}) input += std::string("1 1 1 0 0 0 10 ") + key + " 0 0\n";
  scratch.write("in.fos", input);
  scratch.write("beam.dat", "1.0 2.0\nkey factor\n2.0 0.5\n\n1.5 abc\n1e99 1\n");
  const auto quiet = runProgram(scratch, "", "in.fos beam.dat quiet.fos");
  const auto verbose = runProgram(scratch, "", "--verbose in.fos beam.dat loud.fos");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(verbose.status, 0);
  EXPECT_EQ(verbose.out, "");
  EXPECT_EQ(scratch.read("loud.fos"), scratch.read("quiet.fos"));
  // Keys 1.0, 0.0 (key factor), 2.0, 1.5 (abc) and +Infinity (1e99, which
  // overflows, leaving the factor 0): every finite look-up value finds an
  // entry, 2.5 and 3.5 the last one, whose factor is 0; NaN finds none.
  EXPECT_EQ(verbose.err,
            "beamcorr: 6 block lines read: 5 reflection records, 1 comment line; 5 rows written\n"
            "beamcorr: the block's first line (reflection file line 3) is a comment line: copied as the column "
            "heading, not a row\n"
            "beamcorr: 2 rows scaled by a non-zero factor\n"
            "beamcorr: 2 rows scaled by 0 (reflection file lines 5, 8): the factor 0 of beam file line 6\n"
            "beamcorr: 1 row left unscaled (reflection file line 6): no beam key above its look-up value, all NaN\n"
            "beamcorr: 5 beam entries read, 3 of them from lines that did not read as two numbers (beam file lines "
            "2, 5, 6)\n");

  scratch.write("beam.dat", "1.0 2.0\n");
  const auto uncovered = runProgram(scratch, "", "-v in.fos beam.dat out.fos");
  EXPECT_EQ(uncovered.err,
            "beamcorr: 6 block lines read: 5 reflection records, 1 comment line; 5 rows written\n"
            "beamcorr: the block's first line (reflection file line 3) is a comment line: copied as the column "
            "heading, not a row\n"
            "beamcorr: 2 rows scaled by a non-zero factor\n"
            "beamcorr: 3 rows left unscaled (reflection file lines 5, 6, 8): no beam key above their look-up values, "
            "2.5 to 3.5, and NaN\n"
            "beamcorr: 1 beam entry read\n");
}

}  // namespace
