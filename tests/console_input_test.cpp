// SPDX-License-Identifier: MIT
// Names from the console: too long for the platform, too long for the
// reader, NUL bytes, a folder, paths, CR line ends, files the platform refuses. Each
// whole run is a child process with the dialogue on standard input, once from
// a disk file and once through a pipe; files the platform refuses are made
// through the record layer's platform calls, since root may open anything.
#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "driver/run_driver.h"
#include "record_channel_fixture.h"
#include "textio/frame/run_control.h"

namespace beamcorr::textio {
namespace {

using beamcorr::testing::readFile;
using beamcorr::testing::writeFile;
namespace fs = std::filesystem;

// Files whose opening the platform refuses: every request for `unreadable`,
// read-and-write requests for `writeProtected`.
const char* unreadable = "";
const char* writeProtected = "";

bool named(const char* path, const char* name) {
  std::string_view p(path);
  return *name != '\0' && p.substr(p.rfind('/') + 1) == name;
}

int refusingOpen(const char* path, int flags, mode_t mode) {
  if (named(path, unreadable) || (named(path, writeProtected) && (flags & O_ACCMODE) != O_RDONLY)) {
    errno = EACCES;
    return -1;
  }
  return platform::system().open(path, flags, mode);
}

constexpr std::string_view kReflection = "title\nNREF\n2\n1 1 1 1 1 1 1 1 1 1\n2 2 2 2 2 2 2 2 2 2\nend\n";

const std::string kOutput =
    "title\r\nNREF\r\n         2\r\n"
    "    2    2    2         2.0000         2.0000         2.0000   4.00000       2.00000          2.0000  2.0000\r\n"
    "end\r\n";

class ConsoleInput : public beamcorr::testing::ScratchTest {};

TEST_F(ConsoleInput, BadNamesEndWithTheirReports) {
  const std::string a600(600, 'a'), a3000(3000, 'b');
  struct Case {
    const char* what;
    std::string dialogue;
    const char* refuse;   // unreadable file
    const char* protect;  // write-protected file
    int status;
    std::string report;  // after "beamcorr: severe (N): "; "@" is the scratch folder; "" for none
  };
  const std::string rest = "\nbeam.dat\nout.fos\n";
  const Case cases[] = {
      // Only the first 256 characters name the file: too long for one path component.
      {"600 characters", a600 + rest, "", "", 43,
       "file name specification error, unit 1, file " + std::string(256, 'a')},
      {"3000 characters", a3000 + rest, "", "", 59, "list-directed I/O syntax error, unit 5, file CONIN$"},
      {"NUL ends an undelimited name", std::string("in.fos\0junk", 11) + rest, "", "", 0, ""},
      {"NUL ends a quoted name", std::string("'in.fos\0junk'", 13) + rest, "", "", 0, ""},
      {"NUL first: an empty name", std::string("'\0in.fos'", 9) + rest, "", "", 29, "file not found, unit 1, file "},
      {"a folder as reflection file", "sub" + rest, "", "", 9, "permission to access file denied, unit 1, file @/sub"},
      {"a folder as output file", "in.fos\nbeam.dat\nsub/\n", "", "", 9,
       "permission to access file denied, unit 3, file @/sub/"},
      // A slash belongs to the name: paths are taken whole.
      {"paths with slashes", dir_ + "/in.fos\nsub/../beam.dat\n./out.fos\n", "", "", 0, ""},
      {"a lone slash names the root folder", "/" + rest, "", "", 9, "permission to access file denied, unit 1, file /"},
      {"a path into a missing folder", "in.fos\nbeam.dat\nsub/no/out.fos\n", "", "", 29,
       "file not found, unit 3, file @/sub/no/out.fos"},
      {"CR LF line ends", "in.fos\r\nbeam.dat\r\nout.fos\r\n", "", "", 0, ""},
      {"CR CR LF line ends", "in.fos\r\r\nbeam.dat\r\r\nout.fos\r\r\n", "", "", 0, ""},
      {"unreadable reflection file", "in.fos" + rest, "in.fos", "", 9,
       "permission to access file denied, unit 1, file @/in.fos"},
      {"unreadable beam file", "in.fos" + rest, "beam.dat", "", 9,
       "permission to access file denied, unit 2, file @/beam.dat"},
      {"write-protected output file", "in.fos" + rest, "", "out.fos", 47,
       "write to READONLY file, unit 3, file @/out.fos"},
  };
  for (bool pipe : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pipe ? ", console through a pipe" : ", console from a file"));
      for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
      writeFile(path("in.fos"), kReflection);
      writeFile(path("beam.dat"), "2.5 2.0\n");
      writeFile(path("out.fos"), "old output\r\n");
      fs::create_directory(path("sub"));
      const std::set<std::string> before{".stdin", "beam.dat", "in.fos", "out.fos", "sub"};

      const ChildResult result = inChild(
          [&c] {
            unreadable = c.refuse;
            writeProtected = c.protect;
            platform::Calls calls = platform::system();
            calls.open = refusingOpen;
            platform::current() = calls;
            return runProgram([] { driver::runDriver({}); });
          },
          c.dialogue, pipe);

      EXPECT_EQ(result.status, c.status);
      std::string report = c.report;
      if (auto folder = report.find('@'); folder != std::string::npos) report.replace(folder, 1, dir_);
      if (c.status == 0) {
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(readFile(path("out.fos")), kOutput);
      } else {
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  "beamcorr: severe (" + std::to_string(c.status) + "): " + report);
        EXPECT_EQ(readFile(path("out.fos")), "old output\r\n") << "the run ended before any output";
      }
      // No file was created under a name the run did not mean.
      for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(before.count(name) != 0 || name == ".stdout" || name == ".stderr") << "created: " << name;
      }
    }
  }
}

}  // namespace
}  // namespace beamcorr::textio
