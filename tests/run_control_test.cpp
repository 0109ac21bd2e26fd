// SPDX-License-Identifier: MIT
// The run frame: message table, fatal reports, end of run, memory exhaustion,
// floating-point mode and console events, each run in a child process.
#include "textio/frame/run_control.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "record_channel_fixture.h"

namespace beamcorr::textio {
namespace {

using beamcorr::testing::nameField;
using beamcorr::testing::readFile;
namespace fs = std::filesystem;

// getline drops each '\n', so a final newline adds no empty last line; a '\r' would stay inside
// its line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The stack trace block that follows every report line.
void expectStackTrace(const std::vector<std::string>& report, std::size_t heading) {
  // At least one trace line must follow the heading.
  ASSERT_GT(report.size(), heading + 1);
  EXPECT_EQ(report[heading], "Image              PC        Routine            Line        Source             ");
  // The columns are the image (17 chars), two blanks, the PC as 8 uppercase hex digits, two
  // blanks, the routine (17), two blanks, the line (10), two blanks, then the source.
  const std::regex level("^.{17}  [0-9A-F]{8}  .{17}  .{10}  .+$");
  for (std::size_t i = heading + 1; i < report.size(); ++i)
    EXPECT_TRUE(std::regex_match(report[i], level)) << report[i];
  // The source column starts at 17+2+8+2+17+2+10+2 = 60; the last level of every trace shows
  // Unknown there.
  EXPECT_EQ(report.back().substr(60), "Unknown");
}

// The routine column of the trace lines, trailing blanks cut.
std::vector<std::string> tracedRoutines(const std::vector<std::string>& report, std::size_t heading) {
  std::vector<std::string> routines;
  for (std::size_t i = heading + 1; i < report.size(); ++i) {
    // The routine column starts at 17+2+8+2 = 29 and is 17 wide.
    std::string routine = report[i].substr(29, 17);
    // For an all-blank column, find_last_not_of gives npos, npos+1 wraps to 0, and the routine
    // becomes the empty string.
    routines.push_back(routine.erase(routine.find_last_not_of(' ') + 1));
  }
  return routines;
}

TEST(RunControlMessages, TableAndReportLines) {
  struct Case {
    int number, severity;
    const char* text;
  };
  const Case table[] = {
      {9, 4, "permission to access file denied, unit %d, file %s"},
      {24, 4, "end-of-file during read, unit %d, file %s"},
      {28, 4, "CLOSE error, unit %d, file %s"},
      {29, 4, "file not found, unit %d, file %s"},
      {30, 4, "open failure, unit %d, file %s"},
      {38, 4, "error during write, unit %d, file %s"},
      {39, 4, "error during read, unit %d, file %s"},
      {41, 4, "insufficient virtual memory"},
      {42, 4, "no such device, unit %d, file %s"},
      {43, 4, "file name specification error, unit %d, file %s"},
      {47, 4, "write to READONLY file, unit %d, file %s"},
      {59, 4, "list-directed I/O syntax error, unit %d, file %s"},
      {64, 4, "input conversion error, unit %d, file %s"},
      {66, 4, "output statement overflows record, unit %d, file %s"},
      {98, 4, "cannot allocate memory for the file buffer - out of memory, unit %d, file %s"},
      {200, 3, "program aborting due to %s event"},
  };
  for (const Case& c : table) {
    // The table must hold exactly these numbers with these severities and texts.
    const IoMessage* m = findMessage(c.number);
    ASSERT_NE(m, nullptr) << c.number;
    EXPECT_EQ(m->severity, c.severity) << c.number;
    EXPECT_STREQ(m->text, c.text);
  }
  // A number with no entry, such as 25, gives nullptr.
  EXPECT_EQ(findMessage(25), nullptr);

  // Severity 4 shows as "severe" and 3 as "error"; the %d and %s take the unit and the file name
  // in that order.
  EXPECT_EQ(reportLine(24, 1, "/data/a.fos"),
            "beamcorr: severe (24): end-of-file during read, unit 1, file /data/a.fos");
  EXPECT_EQ(reportLine(64, -5, "Internal Formatted Read"),
            "beamcorr: severe (64): input conversion error, unit -5, file Internal Formatted Read");
  // An empty file name still keeps the ", file " part, ending in a blank.
  EXPECT_EQ(reportLine(29, 2, ""), "beamcorr: severe (29): file not found, unit 2, file ");
  // Message 41 has no placeholders, so the unit and the file it is given do not appear.
  EXPECT_EQ(reportLine(41, 0, ""), "beamcorr: severe (41): insufficient virtual memory");
  EXPECT_EQ(reportLine(200, 0, "control-C"), "beamcorr: error (200): program aborting due to control-C event");
}

// The fixture supplies path(), dir_ and the inChild used below, whose result carries the child's
// status, standard output and standard error.
class RunControlTest : public beamcorr::testing::ScratchTest {};

TEST_F(RunControlTest, FatalReportHasLineTraceAndStatus) {
  auto result = inChild([]() -> int { fatalIoError(24, 1, "/data/a.fos"); });
  // The exit status of a fatal report is its message number.
  EXPECT_EQ(result.status, 24);
  auto report = lines(result.err);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report[0], "beamcorr: severe (24): end-of-file during read, unit 1, file /data/a.fos");
  expectStackTrace(report, 1);
  // The report ends with '\n' and holds no '\r', unlike the records in files, which end with
  // "\r\n".
  EXPECT_EQ(result.err.back(), '\n');
  EXPECT_EQ(result.err.find('\r'), std::string::npos);
}

TEST_F(RunControlTest, WriteFailureReportStartsWithThePlatformText) {
  auto result = inChild([]() -> int {
    // Every write to /dev/full fails with ENOSPC, so writeRecord hands back a failure code for
    // fatalChannelError.
    if (connect(kOutputChannel, nameField("/dev/full")) != 0) return 1;
    fatalChannelError(writeRecord(kOutputChannel, "row"), kOutputChannel);
  });
  EXPECT_EQ(result.status, 38);
  auto report = lines(result.err);
  ASSERT_GE(report.size(), 3u);
  // A channel failure first prints the platform's own error text, then the numbered message; the
  // trace heading therefore sits at index 2.
  EXPECT_EQ(report[0], std::string("beamcorr: ") + std::strerror(ENOSPC));
  EXPECT_EQ(report[1], "beamcorr: severe (38): error during write, unit 3, file /dev/full");
  expectStackTrace(report, 2);
}

// The report goes to standard error through the platform seam. However that
// write goes, the status is the message number and nothing is written
// anywhere else: short counts are continued, a failure drops the rest.
ssize_t reportBytesSeen = 0;
// Each call passes at most 5 bytes of the report, so the whole report only arrives if the writer
// keeps calling for the rest.
ssize_t writeInPiecesOfFive(int fd, const void* data, std::size_t size) {
  return platform::system().write(fd, data, fd == STDERR_FILENO ? std::min<std::size_t>(size, 5) : size);
}
ssize_t failOnStandardError(int fd, const void* data, std::size_t size) {
  if (fd != STDERR_FILENO) return platform::system().write(fd, data, size);
  errno = EIO;
  return -1;
}
// reportBytesSeen starts at 0 in each forked child. The first call lets up to 12 bytes through,
// and every later call fails, so standard error keeps "beamcorr: se".
ssize_t failAfterTwelveBytes(int fd, const void* data, std::size_t size) {
  if (fd != STDERR_FILENO) return platform::system().write(fd, data, size);
  if (reportBytesSeen >= 12) {
    errno = EIO;
    return -1;
  }
  ssize_t put = platform::system().write(fd, data, std::min<std::size_t>(size, 12));
  reportBytesSeen += put;
  return put;
}
// A write that reports 0 bytes taken on standard error must end the report; calling again would
// loop without progress.
ssize_t zeroOnStandardError(int fd, const void* data, std::size_t size) {
  return fd == STDERR_FILENO ? 0 : platform::system().write(fd, data, size);
}

TEST_F(RunControlTest, ReportWriteToStandardErrorFailsOrIsShort) {
  using Write = ssize_t (*)(int, const void*, std::size_t);
  struct Case {
    const char* label;
    Write write;
    const char* err;  // what standard error holds; "" for nothing, nullptr for the whole report
  };
  const Case cases[] = {
      {"pieces of five bytes are continued", writeInPiecesOfFive, nullptr},
      {"a failing write drops the report", failOnStandardError, ""},
      {"a failure after part of it keeps that part", failAfterTwelveBytes, "beamcorr: se"},
      {"a write that takes nothing ends the report", zeroOnStandardError, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Write write = c.write;
    // The replacement write is captured by value, because the lambda runs in the forked child.
    auto result = inChild([write]() -> int {
      if (connect(kOutputChannel, nameField("out.fos")) != 0) return 1;
      if (writeRecord(kOutputChannel, "kept") != 0) return 1;
      // The seam is swapped only after "kept" is written. The wrappers pass every descriptor but
      // standard error to the real write, so the close at the end still lands the record in
      // out.fos.
      platform::current().write = write;
      // The internal channel appears in the report as unit -5.
      fatalIoError(64, kInternalChannel, "Internal List-Directed Read");
    });
    EXPECT_EQ(result.status, 64);
    // No part of the report leaks onto standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(readFile(path("out.fos")), "kept\r\n");
    if (c.err != nullptr) {
      EXPECT_EQ(result.err, c.err);
    } else {
      auto report = lines(result.err);
      ASSERT_FALSE(report.empty());
      EXPECT_EQ(report[0], "beamcorr: severe (64): input conversion error, unit -5, file Internal List-Directed Read");
      expectStackTrace(report, 1);
    }
  }
}

// A prompt written to a pipe whose reader has gone is a write failure with
// its report, not a silent death by signal.
TEST_F(RunControlTest, WriteToAClosedPipeIsAWriteError) {
  auto result = inChild([] {
    return runProgram([] {
      int ends[2];
      // Exit codes 90 and 91 differ from 38, so a failed pipe setup or a write that wrongly
      // succeeds cannot pass as the expected outcome.
      if (::pipe(ends) != 0) std::_Exit(90);
      ::close(ends[0]);
      ::dup2(ends[1], STDOUT_FILENO);
      // With the read end closed, the write through standard output fails with EPIPE.
      int failure = writeRecord(kConsoleOutput, " input file name (*.fos)");
      if (failure == 0) std::_Exit(91);
      fatalChannelError(failure, kConsoleOutput);
    });
  });
  EXPECT_EQ(result.status, 38);
  auto report = lines(result.err);
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[0], std::string("beamcorr: ") + std::strerror(EPIPE));
  // The console output channel is unit 6 and is named CONOUT$.
  EXPECT_EQ(report[1], "beamcorr: severe (38): error during write, unit 6, file CONOUT$");
  expectStackTrace(report, 2);
}

// Only standard error keeps its real write, so the report stays visible while every other write
// fails as if its reader had left.
ssize_t readerGone(int fd, const void* data, std::size_t size) {
  if (fd == STDERR_FILENO) return platform::system().write(fd, data, size);
  errno = EPIPE;
  return -1;
}

// A reader that went away (EPIPE, through the seam): only the output given
// as "-" ends quietly, with the status of a filter killed by SIGPIPE.
TEST_F(RunControlTest, WriteToAReaderThatWentAway) {
  struct Case {
    const char* label;
    Driver driver;
    int status;
    std::string reportLine;  // "" for no report at all; "@" stands for the folder
  };
  const Case cases[] = {
      {"output given as -",
       [] {
         // connectStandardStream ties the output channel to standard output, the "-" case.
         connectStandardStream(kOutputChannel);
         fatalChannelError(writeRecord(kOutputChannel, "row"), kOutputChannel);
       },
       141, ""},
      {"named output file",
       [] {
         connect(kOutputChannel, nameField("out.fos"));
         fatalChannelError(writeRecord(kOutputChannel, "row"), kOutputChannel);
       },
       38, "beamcorr: severe (38): error during write, unit 3, file @/out.fos"},
      {"prompt on the console channel",
       [] { fatalChannelError(writeRecord(kConsoleOutput, " input file name (*.fos)"), kConsoleOutput); }, 38,
       "beamcorr: severe (38): error during write, unit 6, file CONOUT$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Driver driver = c.driver;
    auto result = inChild([driver] {
      platform::current().write = readerGone;
      return runProgram(driver);
    });
    EXPECT_EQ(result.status, c.status);
    if (c.reportLine.empty()) {
      EXPECT_EQ(result.err, "");
      continue;
    }
    std::string line = c.reportLine;
    // The '@' placeholder is replaced by dir_, the fixture's folder.
    if (line.find('@') != std::string::npos) line.replace(line.find('@'), 1, dir_);
    auto report = lines(result.err);
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[0], std::string("beamcorr: ") + std::strerror(EPIPE));
    EXPECT_EQ(report[1], line);
  }
}

// Thrown by the exit hook, so the fatal path returns control to the test instead of ending this
// test process.
struct Ended {
  int status;
};
void throwingHook(int status) { throw Ended{status}; }

TEST_F(RunControlTest, ExitHookEndsAfterReportAndClose) {
  ASSERT_EQ(connect(kOutputChannel, nameField("out.fos")), 0);
  ASSERT_EQ(writeRecord(kOutputChannel, "kept"), 0);
  setExitHook(throwingHook);
  ::testing::internal::CaptureStderr();
  int status = 0;
  try {
    // This runs in the test process itself, not in a child, and relies on the hook to come back.
    fatalIoError(47, kOutputChannel, channelName(kOutputChannel));
  } catch (const Ended& e) {
    status = e.status;
  }
  setExitHook(nullptr);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 47);
  EXPECT_EQ(lines(err).at(0), "beamcorr: severe (47): write to READONLY file, unit 3, file " + path("out.fos"));
  // After the fatal path the output channel is closed, so a later write fails with 38.
  EXPECT_EQ(writeRecord(kOutputChannel, "late"), 38);  // closed
  // The record written before the report is on disk; "late" never is.
  EXPECT_EQ(readFile(path("out.fos")), "kept\r\n");
}

// The descriptor is really closed, so the data is kept, but the call reports EIO; the end-of-run
// close then raises message 28.
int closeFailure(int fd) {
  platform::system().close(fd);
  errno = EIO;
  return -1;
}

TEST_F(RunControlTest, RunEndings) {
  struct Case {
    const char* label;
    Driver driver;
    int status;
    std::string firstLine;  // of standard error; "" for none at all; "@" stands for the folder
    std::string output;     // content of out.fos
    const char* routine;    // a routine the trace names; nullptr: none is named (memory exhausted)
  };
  const Case cases[] = {
      {"complete run",
       [] {
         enterComputeMode();
         connect(kOutputChannel, nameField("out.fos"));
         writeRecord(kOutputChannel, "line");
       },
       0, "", "line\r\n", ""},
      {"fatal failure keeps completed lines",
       [] {
         connect(kOutputChannel, nameField("out.fos"));
         writeRecord(kOutputChannel, "one");
         fatalIoError(64, kInternalChannel, "Internal Formatted Read");
       },
       64, "beamcorr: severe (64): input conversion error, unit -5, file Internal Formatted Read", "one\r\n",
       "fatalIoError"},
      {"memory exhausted",
       [] {
         connect(kOutputChannel, nameField("out.fos"));
         writeRecord(kOutputChannel, "one");
         // An escaping bad_alloc becomes message 41.
         throw std::bad_alloc();
       },
       41, "beamcorr: severe (41): insufficient virtual memory", "one\r\n", nullptr},
      {"close fails at the end",
       [] {
         connect(kOutputChannel, nameField("out.fos"));
         writeRecord(kOutputChannel, "one");
         platform::current().close = closeFailure;
       },
       28, "beamcorr: severe (28): CLOSE error, unit 3, file @/out.fos", "one\r\n", "runProgram"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts without out.fos, so the expected content comes from that case alone.
    fs::remove(path("out.fos"));
    Driver driver = c.driver;
    auto result = inChild([driver] { return runProgram(driver); });
    EXPECT_EQ(result.status, c.status);
    std::string first = c.firstLine;
    if (first.find('@') != std::string::npos) first.replace(first.find('@'), 1, dir_);
    // An empty expected first line means standard error must hold nothing at all.
    if (first.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      auto report = lines(result.err);
      ASSERT_FALSE(report.empty());
      EXPECT_EQ(report[0], first);
      expectStackTrace(report, 1);
      const auto routines = tracedRoutines(report, 1);
      if (c.routine != nullptr)
        EXPECT_NE(std::find(routines.begin(), routines.end(), c.routine), routines.end()) << result.err;
      else EXPECT_EQ(std::count(routines.begin(), routines.end(), "Unknown"), std::ssize(routines)) << result.err;
    }
    EXPECT_EQ(readFile(path("out.fos")), c.output);
  }
}

TEST_F(RunControlTest, ComputeModeFlushesResultsButNotOperands) {
  auto result = inChild([] {
    return runProgram([] {
      enterComputeMode();
      // 1e-30 times 1e-10 is 1e-40, below the smallest normal float (about 1.18e-38), so the
      // result would be subnormal; the test expects it flushed to zero with its sign kept.
      volatile float tiny = 1e-30f, small = 1e-10f, zero = 0.0f;
      volatile float flushed = tiny * small, negative = -tiny * small;
      std::uint32_t bits = 1;  // the smallest subnormal, 2^-149
      float subnormal;
      std::memcpy(&subnormal, &bits, sizeof subnormal);
      volatile float operand = subnormal;
      // 2^-149 times 2^24 is 2^-125, a normal number. The subnormal operand is therefore not read
      // as zero, unlike a subnormal result.
      volatile float scaled = operand * 16777216.0f;  // 2^-125, a normal value
      volatile float infinite = 1.0f / zero, invalid = zero / zero;
      // Division by zero still gives infinity and 0/0 gives NaN, and rounding stays to nearest.
      bool ok = flushed == 0.0f && !std::signbit(flushed) && negative == 0.0f && std::signbit(negative) &&
                scaled == std::ldexp(1.0f, -125) && std::isinf(infinite) && std::isnan(invalid) &&
                std::fegetround() == FE_TONEAREST;
      // Any broken expectation gives exit status 1 in place of 0.
      if (!ok) std::_Exit(1);
    });
  });
  EXPECT_EQ(result.status, 0);
}

// Rows of 300000 bytes are written until the event arrives; every line in the
// file must then be whole. A failed write goes to the fatal report, as in the
// driver: once the event has begun to end the run, that report waits for it.
constexpr std::size_t kRowLength = 300000;  // three write pieces each
void writeRowsForever() {
  enterComputeMode();
  if (connect(kOutputChannel, nameField("rows.fos")) != 0) std::_Exit(90);
  // Built once, since the loop writes it until a signal ends the run.
  static const std::string row(kRowLength, 'x');
  // The loop has no exit of its own; the run only ends through the signal or a fatal report.
  for (;;)
    if (const int failure = writeRecord(kOutputChannel, row); failure != 0) fatalChannelError(failure, kOutputChannel);
}

TEST_F(RunControlTest, ConsoleEventDuringOutputLeavesCompleteLines) {
  struct Case {
    int signal, status;
    const char* event;
  };
  // Each console event has its own exit status and its own name in message 200.
  const Case cases[] = {{SIGINT, 130, "control-C"}, {SIGQUIT, 1, "control-BREAK"}, {SIGHUP, 2, "window-CLOSE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    fs::remove(path("rows.fos"));
    std::string errPath = path(".stderr");
    pid_t child = ::fork();
    if (child == 0) {
      ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      std::_Exit(runProgram(writeRowsForever));
    }
    auto written = [this] {
      std::error_code missing;
      auto size = fs::file_size(path("rows.fos"), missing);
      return missing ? 0 : size;
    };
    // The parent waits up to 3000 × 10 ms = 30 s for at least 8 whole lines of 300000 + 2 bytes,
    // or until the child has already ended.
    for (int wait = 0; wait < 3000 && written() < 8 * (kRowLength + 2) && ::waitpid(child, nullptr, WNOHANG) == 0;
         ++wait)
      ::usleep(10000);
    ::kill(child, c.signal);
    EXPECT_EQ(waitFor(child), c.status);

    auto report = lines(readFile(errPath));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0], std::string("beamcorr: error (200): program aborting due to ") + c.event + " event");
    expectStackTrace(report, 1);

    std::string rows = readFile(path("rows.fos"));
    ASSERT_GE(rows.size(), 8 * (kRowLength + 2));
    // A total that is a multiple of 300002 bytes means the event cut no line in half.
    EXPECT_EQ(rows.size() % (kRowLength + 2), 0u);
    // Each line must be exactly 300000 'x' followed by "\r\n".
    for (std::size_t at = 0; at + kRowLength + 2 <= rows.size(); at += kRowLength + 2) {
      ASSERT_EQ(rows.compare(at + kRowLength, 2, "\r\n"), 0) << "line at " << at;
      ASSERT_EQ(rows.find_first_not_of('x', at), at + kRowLength) << "line at " << at;
    }
  }
}

// An interrupt while the run waits for console input is not held up by the read.
TEST_F(RunControlTest, InterruptAtThePrompt) {
  // toChild carries console input into the child and fromChild carries the prompt out; nothing is
  // ever written to toChild, so the read in the child keeps waiting.
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  std::string errPath = path(".stderr");
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    std::_Exit(runProgram([] {
      enterComputeMode();
      ChannelRecord name;
      writeRecord(kConsoleOutput, " input file name (*.fos)");
      readRecord(kConsoleInput, RecordMode::freeFormat, name);
    }));
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  char prompt[64];
  // Getting the prompt means the child has passed writeRecord and is at, or near, the console
  // read.
  ASSERT_GT(::read(fromChild[0], prompt, sizeof prompt), 0);
  ::kill(child, SIGINT);
  // The read waiting at the prompt does not hold the channels' lock, so the
  // interrupt closes the channels at once; a held lock would keep it waiting
  // for the 5 s after which the close gives up.
  int status = 0;
  pid_t ended = 0;
  // 400 × 10 ms makes a 4 s bound, under the 5 s after which the close gives up, so a close held
  // up by the lock would exceed it.
  for (int wait = 0; wait < 400 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++wait) ::usleep(10000);
  if (ended == 0) {
    ADD_FAILURE() << "the interrupt at the prompt waited more than 4 s";
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  // A control-C event ends the run with status 130.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  ::close(toChild[1]);
  ::close(fromChild[0]);
  EXPECT_EQ(lines(readFile(errPath)).at(0), "beamcorr: error (200): program aborting due to control-C event");
}

}  // namespace
}  // namespace beamcorr::textio
