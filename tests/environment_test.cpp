// SPDX-License-Identifier: MIT
// The built program against a hostile environment: closed standard streams,
// a file-size limit, FIFOs named in the dialogue and a terminal that goes
// away while the program waits at a prompt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::kPrompts;
using beamcorr::testing::Scratch;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);

std::string shipped(const char* name) {
  std::ifstream in(std::string(BEAMCORR_SOURCE_DIR "/examples/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// A reflection file of `records` rows of 108 columns each, plus CR LF on output.
std::string reflectionFile(int records) {
  std::string text = "environment\nNREF\n" + std::to_string(records) + "\n";
  for (int i = 0; i < records; ++i) text += std::to_string(i % 40) + " 1 2 1000.5 12.25 3.1 1234.0 0.9 2.5 0.3\n";
  return text + "END\n";
}

// Runs a shell command in the scratch folder; the exit status, or -1.
int shell(const Scratch& scratch, const std::string& redirected) {
  const std::string command = "cd '" + scratch.dir().string() + "' && timeout 60 '" BEAMCORR_BINARY "' " + redirected;
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Starts the program in the scratch folder with standard output and error in
// .stdout and .stderr; `prepare` runs in the child just before the program.
pid_t start(const Scratch& scratch, const std::function<void()>& prepare) {
  const std::string dir = scratch.dir().string();
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) std::_Exit(120);
    ::dup2(::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    prepare();
    ::execl(BEAMCORR_BINARY, BEAMCORR_BINARY, static_cast<char*>(nullptr));
    std::_Exit(121);
  }
  return child;
}

// The child's exit status, or 1000 + signal number; a child still running
// after a minute is killed (-1).
int finish(pid_t child) {
  const auto deadline = Clock::now() + kPatience;
  int raw = 0;
  while (::waitpid(child, &raw, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
}

void dialogueOnStandardInput(const char* name) { ::dup2(::open(name, O_RDONLY), 0); }

std::string platformLine(int error) { return std::string("beamcorr: ") + std::strerror(error); }

// A closed standard stream is taken by /dev/null at start-up: no file of the
// run takes its descriptor, so no report or prompt lands in a file.
TEST(Environment, ClosedStandardStreams) {
  struct Case {
    const char* what;
    const char* redirected;
    const char* dialogue;
    int status;
    std::string out;     // what .stdout holds afterwards, if it is written
    std::string report;  // first line of .stderr, if it is written
  };
  const std::string fullLine = "beamcorr: severe (38): error during write, unit 3, file /dev/full";
  const Case cases[] = {
      {"standard error closed, write failure", "< .dialogue > .stdout 2>&-", "in.fos\nbeam.dat\n'/dev/full'\n", 38,
       std::string(kPrompts), ""},
      {"standard input closed", "<&- > .stdout 2> .stderr", "", 24, " input file name (*.fos)\r\n",
       "beamcorr: severe (24): end-of-file during read, unit 5, file CONIN$"},
      {"standard output closed", "< .dialogue >&- 2> .stderr", "in.fos\nbeam.dat\nout.fos\n", 0, "", ""},
      {"standard output and error closed, write failure", "< .dialogue >&- 2>&-", "in.fos\nbeam.dat\n'/dev/full'\n", 38,
       "", ""},
  };
  const std::string reflection = shipped("sample.fos"), beam = shipped("beam.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    scratch.write("in.fos", reflection);
    scratch.write("beam.dat", beam);
    scratch.write(".dialogue", c.dialogue);
    scratch.write(".stdout", "");
    scratch.write(".stderr", "");
    EXPECT_EQ(shell(scratch, c.redirected), c.status);
    // The input files are exactly as they were: no report and no prompt went into them.
    EXPECT_EQ(scratch.read("in.fos"), reflection);
    EXPECT_EQ(scratch.read("beam.dat"), beam);
    EXPECT_EQ(scratch.read(".stdout"), c.out);
    EXPECT_EQ(lines(scratch.read(".stderr")).empty() ? "" : lines(scratch.read(".stderr")).front(), c.report);
    if (c.status == 0) {
      EXPECT_EQ(scratch.read("out.fos"), shipped("expected.fos"));
    }
  }
}

// A file-size limit: the write beyond it fails with EFBIG instead of the
// signal ending the process, and the output ends at a line end.
TEST(Environment, FileSizeLimitEndsWithTheWriteReport) {
  constexpr rlim_t kLimit = 16384;
  Scratch scratch;
  scratch.write("in.fos", reflectionFile(400));
  scratch.write("beam.dat", shipped("beam.dat"));
  scratch.write(".dialogue", "in.fos\nbeam.dat\nout.fos\n");
  ASSERT_EQ(finish(start(scratch, [] { dialogueOnStandardInput(".dialogue"); })), 0);
  const std::string full = scratch.read("out.fos");
  ASSERT_GT(full.size(), 2 * kLimit);

  const int status = finish(start(scratch, [] {
    dialogueOnStandardInput(".dialogue");
    const rlimit limit{kLimit, kLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(122);
  }));
  EXPECT_EQ(status, 38);
  const auto report = lines(scratch.read(".stderr"));
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[0], platformLine(EFBIG));
  EXPECT_EQ(report[1], "beamcorr: severe (38): error during write, unit 3, file " + scratch.path("out.fos"));
  const std::string cut = scratch.read("out.fos");
  EXPECT_LE(cut.size(), kLimit);
  EXPECT_GT(cut.size(), kLimit - 120) << "only the line that crossed the limit is missing";
  EXPECT_TRUE(cut.ends_with("\r\n"));
  EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
}

// Opens a FIFO from the test's side, waiting until the program has opened
// the other end; gives up (-1) after a minute.
int openOtherEnd(const std::string& fifo, int flags) {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    int fd = ::open(fifo.c_str(), flags | O_NONBLOCK);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || Clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A FIFO as an input file reaches end of file when its writer closes.
TEST(Environment, FifoAsEachInputEndsNormally) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {{"in.fos", "sample.fos"}, {"beam.dat", "beam.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    scratch.write("in.fos", shipped("sample.fos"));
    scratch.write("beam.dat", shipped("beam.dat"));
    std::filesystem::remove(scratch.path(c.name));
    ASSERT_EQ(::mkfifo(scratch.path(c.name).c_str(), 0600), 0);
    const std::string bytes = shipped(c.file);
    std::thread writer([&] {
      // Opened once the program reads it; written whole, then closed.
      int fd = openOtherEnd(scratch.path(c.name), O_WRONLY);
      if (fd < 0) return;
      for (std::size_t done = 0; done < bytes.size();) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      ::close(fd);
    });
    const auto result = beamcorr::testing::runProgram(scratch, "in.fos\nbeam.dat\nout.fos\n");
    writer.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(scratch.read("out.fos"), shipped("expected.fos"));
  }
}

// A FIFO as the output file whose reader goes away: the next write fails
// with EPIPE and the run ends with the write report.
TEST(Environment, FifoAsOutputWhoseReaderLeavesEndsWith38) {
  Scratch scratch;
  scratch.write("in.fos", reflectionFile(2000));  // far more than a pipe holds
  scratch.write("beam.dat", shipped("beam.dat"));
  ASSERT_EQ(::mkfifo(scratch.path("out.fos").c_str(), 0600), 0);
  std::thread reader([&] {
    // Blocks until the program opens the FIFO for writing; takes a little and leaves.
    int fd = ::open(scratch.path("out.fos").c_str(), O_RDONLY);
    if (fd < 0) return;
    char some[100];
    (void)!::read(fd, some, sizeof some);
    ::close(fd);
  });
  const auto result = beamcorr::testing::runProgram(scratch, "in.fos\nbeam.dat\nout.fos\n");
  // A program that never opened the FIFO must not leave the reader waiting.
  if (int release = ::open(scratch.path("out.fos").c_str(), O_WRONLY | O_NONBLOCK); release >= 0) ::close(release);
  reader.join();
  EXPECT_EQ(result.status, 38);
  const auto report = lines(result.err);
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], platformLine(EPIPE));
  EXPECT_EQ(report[1], "beamcorr: severe (38): error during write, unit 3, file " + scratch.path("out.fos"));
}

// The main thread of a process is asleep (as in a read that waits for input).
bool asleep(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'S';
}

// The terminal going away while the program waits at a prompt: the read of
// standard input fails with EIO, which ends the run as window-CLOSE. The
// terminal is not the program's controlling one, so no SIGHUP comes to
// decide the matter first.
TEST(Environment, TerminalGoingAwayAtAPromptIsWindowClose) {
  Scratch scratch;
  int master = -1, terminal = -1;
  if (::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  const pid_t child = start(scratch, [master, terminal] {
    ::close(master);
    ::dup2(terminal, 0);
    ::close(terminal);
  });
  ::close(terminal);
  // The first prompt is out and the program sleeps in its read of the name.
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline && !(scratch.read(".stdout") == " input file name (*.fos)\r\n" && asleep(child)))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::close(master);
  EXPECT_EQ(finish(child), 2);
  const auto report = lines(scratch.read(".stderr"));
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "beamcorr: error (200): program aborting due to window-CLOSE event");
  EXPECT_EQ(report[1].rfind("Image", 0), 0u);
}

}  // namespace
