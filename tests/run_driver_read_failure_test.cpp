// SPDX-License-Identifier: MIT
// Platform read failures on the two reads that handle their outcomes: the
// beam-table read and the trailer read. Both end the run with the fatal report
// instead of repeating a line or counting entries without end; content errors
// of the beam read still make entries (see end_to_end_test).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "driver/run_driver.h"
#include "record_channel_fixture.h"
#include "textio/frame/run_control.h"

namespace beamcorr::driver {
namespace {

namespace platform = textio::platform;
using beamcorr::testing::readFile;
using beamcorr::testing::writeFile;

// The file whose reads fail from byte failAt on, with EIO.
ino_t failingInode = 0;
off_t failAt = 0;

ssize_t readFailingAt(int fd, void* data, std::size_t size) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_ino == failingInode) {
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position >= failAt) {
      errno = EIO;
      return -1;
    }
    if (static_cast<off_t>(size) > failAt - position) size = static_cast<std::size_t>(failAt - position);
  }
  return ::read(fd, data, size);
}

bool growNoFurther(platform::Growth, std::size_t bytes) { return bytes <= 8192; }

class RunDriverReadFailureTest : public beamcorr::testing::ScratchTest {
 protected:
  // Runs the whole program in a child with the given platform calls; a run
  // that loops is stopped by SIGALRM after 20 seconds.
  ChildResult run(const platform::Calls& calls) {
    return inChild(
        [&calls] {
          ::alarm(20);
          platform::current() = calls;
          return textio::runProgram([] { runDriver({}); });
        },
        "in.fos\nbeam.dat\nout.fos\n");
  }
  std::string report(const ChildResult& result) {
    const auto start = result.err.find("beamcorr: severe");
    return start == std::string::npos ? "" : result.err.substr(start, result.err.find('\n', start) - start);
  }
};

TEST_F(RunDriverReadFailureTest, TrailerReadFailureEndsTheRunWithoutRepeatingALine) {
  const std::string beforeFailure = "NREF\n0\nfirst\n";
  writeFile(path("in.fos"), beforeFailure + "second\n");
  writeFile(path("beam.dat"), "");
  struct stat status {};
  ASSERT_EQ(::stat(path("in.fos").c_str(), &status), 0);
  failingInode = status.st_ino;
  failAt = static_cast<off_t>(beforeFailure.size());
  platform::Calls calls = platform::system();
  calls.read = readFailingAt;

  const auto result = run(calls);
  EXPECT_EQ(result.status, 39);
  EXPECT_EQ(report(result), "beamcorr: severe (39): error during read, unit 1, file " + path("in.fos"));
  EXPECT_EQ(readFile(path("out.fos")), "NREF\r\n         0\r\nfirst\r\n");
}

TEST_F(RunDriverReadFailureTest, BufferExhaustionEndsTheBeamReadAndTheTrailer) {
  const std::string longLine(10000, '7');
  struct Case {
    const char* what;
    std::string reflections, beams;
    int channel;
    const char* name;
    std::string output;
  };
  const Case cases[] = {
      {"beam line", "NREF\n2\n# c\n1 2 3 0 0 0 0 0 0 0\n", "1.0 2.0\n" + longLine + " 1.0\n", 2, "beam.dat",
       "NREF\r\n         2\r\n# c\r\n"},
      {"trailer line", "NREF\n0\nfirst\n" + longLine + "\n", "", 1, "in.fos", "NREF\r\n         0\r\nfirst\r\n"},
  };
  platform::Calls calls = platform::system();
  calls.mayGrow = growNoFurther;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path("in.fos"), c.reflections);
    writeFile(path("beam.dat"), c.beams);
    const auto result = run(calls);
    EXPECT_EQ(result.status, 98);
    EXPECT_EQ(report(result),
              "beamcorr: severe (98): cannot allocate memory for the file buffer - out of memory, unit " +
                  std::to_string(c.channel) + ", file " + path(c.name));
    EXPECT_EQ(readFile(path("out.fos")), c.output);
  }
}

}  // namespace
}  // namespace beamcorr::driver
