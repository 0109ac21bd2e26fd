// SPDX-License-Identifier: MIT
// Whole runs with one platform call made to fail: a read, a write, the cut
// at the first record, a close, a buffer that may not grow, a table that
// cannot grow. Each run is a child process running the driver in-process
// with the record layer's platform calls replaced; the test checks the report
// lines, the exit status and that the output file holds exactly the lines
// completed before the failure.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_driver.h"
#include "record_channel_fixture.h"
#include "textio/frame/run_control.h"

// Allocations above this size fail while a run is under test (the limit is
// armed by the fake open below, once the run's state exists). Only the forked
// children arm it.
namespace {
std::atomic<std::size_t> allocationLimit{static_cast<std::size_t>(-1)};
}  // namespace

// The blocks come from malloc, so they go back with free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (size > allocationLimit.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace beamcorr::textio {
namespace {

using beamcorr::testing::readFile;
using beamcorr::testing::writeFile;

// shortWrite: the write of record `after` delivers half its bytes and every
// later write fails; shortWriteUncut: the same, and the cut after it fails too.
enum class Fault { none, read, write, shortWrite, shortWriteUncut, cut, close, growReadAhead, growOutput, tableLimit };

// What the child's fake calls do. `file` names the file whose descriptor is
// hit ("" for standard input); `after` counts the calls on it that succeed
// first. A faulted read hands over one line per call, so `after` counts lines.
struct Plan {
  Fault fault = Fault::none;
  const char* file = "";
  int after = 0;
  int error = 0;
  std::size_t limit = 0;  // tableLimit: the allocation limit armed when `file` is opened
};

Plan plan;
int target = -1;
int calls = 0;

bool hit(int fd, Fault fault) { return plan.fault == fault && fd == target && calls++ >= plan.after; }

int fakeOpen(const char* path, int flags, mode_t mode) {
  int fd = platform::system().open(path, flags, mode);
  std::string_view name(path);
  if (*plan.file != '\0' && name.substr(name.rfind('/') + 1) == plan.file) {
    target = fd;
    if (plan.fault == Fault::tableLimit) allocationLimit = plan.limit;
  }
  return fd;
}

ssize_t fakeRead(int fd, void* data, std::size_t size) {
  if (plan.fault != Fault::read || fd != target) return platform::system().read(fd, data, size);
  if (calls++ >= plan.after) {
    errno = plan.error;
    return -1;
  }
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    ssize_t one = platform::system().read(fd, bytes + got, 1);
    if (one <= 0) break;
    if (bytes[got++] == '\n') break;
  }
  return static_cast<ssize_t>(got);
}

bool shortWrite() { return plan.fault == Fault::shortWrite || plan.fault == Fault::shortWriteUncut; }

ssize_t fakeWrite(int fd, const void* data, std::size_t size) {
  if (hit(fd, Fault::write)) {
    errno = plan.error;
    return -1;
  }
  if (shortWrite() && fd == target) {
    const int call = calls++;
    if (call == plan.after) return platform::system().write(fd, data, size / 2);
    if (call > plan.after) {
      errno = plan.error;
      return -1;
    }
  }
  return platform::system().write(fd, data, size);
}

int fakeFtruncate(int fd, off_t length) {
  if (hit(fd, Fault::cut) || (plan.fault == Fault::shortWriteUncut && fd == target && calls > plan.after)) {
    errno = plan.error;
    return -1;
  }
  return platform::system().ftruncate(fd, length);
}

int fakeClose(int fd) {
  int result = platform::system().close(fd);
  if (!hit(fd, Fault::close)) return result;
  errno = plan.error;
  return -1;
}

int growths = 0;
bool fakeGrow(platform::Growth buffer, std::size_t bytes) {
  if (plan.fault == Fault::growReadAhead) return buffer != platform::Growth::readAhead || bytes <= 8192;
  if (plan.fault == Fault::growOutput && buffer == platform::Growth::outputRecord) return growths++ < plan.after;
  return true;
}

// The child: the planned fault in place, then the whole run.
int runWithFault(const Plan& p) {
  plan = p;
  target = *p.file == '\0' ? STDIN_FILENO : -1;
  platform::Calls fake = platform::system();
  fake.open = fakeOpen;
  fake.read = fakeRead;
  fake.write = fakeWrite;
  fake.ftruncate = fakeFtruncate;
  fake.close = fakeClose;
  fake.mayGrow = fakeGrow;
  platform::current() = fake;
  return runProgram([] { driver::runDriver({}); });
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The first n CR LF lines of text.
std::string firstLines(const std::string& text, int n) {
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

constexpr std::string_view kDialogue = "in.fos\nbeam.dat\nout.fos\n";
// 3 header lines, the count, a data line, a comment, two data lines, 3 trailer lines.
constexpr std::string_view kReflection =
    "Fault list\ncell 10 10 10\nNREF follows\n         4\n"
    "1 1 1 1.0 1.0 1.0 2.0 1.0 1.0 1.0\n# comment\n"
    "2 -1 0 12.5 -3.25 100 1234.5 1.5 0.25 0.125\n3 0 1 1 2 3 4 0.9 5 6\n"
    "trailer one\ntrailer two\ntrailer three\n";
constexpr std::string_view kBeam = "0.8 10.0\n1.0 20.0\n1.2 30.0\n1.6 40.0\n";
// The output of the run without a fault, line by line: 3 header lines, the
// count, the comment, 3 rows, 3 trailer lines.
constexpr int kFullOutputLines = 11;

std::string manyLines(int n, std::string_view line) {
  std::string text;
  for (int i = 0; i < n; ++i) (text += line) += '\n';
  return text;
}

class FaultInjection : public beamcorr::testing::ScratchTest {
 protected:
  ChildResult run(const Plan& p) {
    return inChild([&p] { return runWithFault(p); }, kDialogue);
  }
  void writeInputs(std::string_view reflection, std::string_view beam) {
    writeFile(path("in.fos"), reflection);
    writeFile(path("beam.dat"), beam);
    std::filesystem::remove(path("out.fos"));
  }
};

TEST_F(FaultInjection, EachFailureEndsWithItsReportAndKeepsTheCompletedLines) {
  writeInputs(kReflection, kBeam);
  const ChildResult clean = run({});
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string full = readFile(path("out.fos"));
  ASSERT_EQ(lines(full).size(), static_cast<std::size_t>(kFullOutputLines));

  const std::string longLine(10000, 'x');
  const std::string longHeader = "Fault list\n" + longLine + "\nNREF\n";
  struct Case {
    const char* what;
    Plan plan;
    std::string reflection, beam;
    int status;
    int platformError;          // 0: no platform text line
    std::string report;         // after "beamcorr: severe (N): "; "@" stands for the scratch folder
    int keptLines;              // of the fault-free output; -1: the output file must not exist
    std::string location = {};  // the location line after "beamcorr: "; "" for none
  };
  const std::string x80(80, 'x');
  const std::string r(kReflection), b(kBeam);
  const Case cases[] = {
      {"read fails in the header",
       {Fault::read, "in.fos", 2, EIO},
       r,
       b,
       39,
       EIO,
       "error during read, unit 1, file @/in.fos",
       2,
       "@/in.fos:3: (read failed)"},
      {"read fails in the block",
       {Fault::read, "in.fos", 6, EIO},
       r,
       b,
       39,
       EIO,
       "error during read, unit 1, file @/in.fos",
       5,
       "@/in.fos:7: (read failed)"},
      {"read fails in the trailer",
       {Fault::read, "in.fos", 9, EIO},
       r,
       b,
       39,
       EIO,
       "error during read, unit 1, file @/in.fos",
       9,
       "@/in.fos:10: (read failed)"},
      {"read fails in the beam file",
       {Fault::read, "beam.dat", 2, EIO},
       r,
       b,
       39,
       EIO,
       "error during read, unit 2, file @/beam.dat",
       5,
       "@/beam.dat:3: (read failed)"},
      {"read fails on the console",
       {Fault::read, "", 0, EIO},
       r,
       b,
       39,
       EIO,
       "error during read, unit 5, file CONIN$",
       -1},
      {"disk full in the header",
       {Fault::write, "out.fos", 4, ENOSPC},
       r,
       b,
       38,
       ENOSPC,
       "error during write, unit 3, file @/out.fos",
       4},
      {"disk full in the rows",
       {Fault::write, "out.fos", 6, ENOSPC},
       r,
       b,
       38,
       ENOSPC,
       "error during write, unit 3, file @/out.fos",
       6},
      {"close fails at the end",
       {Fault::close, "out.fos", 0, EIO},
       r,
       b,
       28,
       0,
       "CLOSE error, unit 3, file @/out.fos",
       kFullOutputLines},
      {"read buffer cannot grow in the header",
       {Fault::growReadAhead},
       longHeader,
       b,
       98,
       0,
       "cannot allocate memory for the file buffer - out of memory, unit 1, file @/in.fos",
       1,
       "@/in.fos:2: " + x80},
      {"read buffer cannot grow in the trailer",
       {Fault::growReadAhead},
       r + longLine + "\n",
       b,
       98,
       0,
       "cannot allocate memory for the file buffer - out of memory, unit 1, file @/in.fos",
       kFullOutputLines,
       "@/in.fos:12: " + x80},
      {"read buffer cannot grow in the beam file",
       {Fault::growReadAhead},
       r,
       b + longLine + "\n",
       98,
       0,
       "cannot allocate memory for the file buffer - out of memory, unit 2, file @/beam.dat",
       5,
       "@/beam.dat:5: " + x80},
      {"reflection table cannot grow",
       {Fault::tableLimit, "in.fos", 0, 0, 4000000},
       "h\nNREF\n    100001\n# first\n" + manyLines(100000, "1 2 3 4 5 6 7 8 9 10") + "T\n",
       b,
       41,
       0,
       "insufficient virtual memory",
       -2},
      {"beam table cannot grow",
       {Fault::tableLimit, "beam.dat", 0, 0, 500000},
       r,
       manyLines(100001, "1.5 2.5"),
       41,
       0,
       "insufficient virtual memory",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(c.reflection, c.beam);
    const ChildResult result = run(c.plan);
    EXPECT_EQ(result.status, c.status);

    std::vector<std::string> report = lines(result.err);
    std::size_t at = 0;
    if (!c.location.empty()) {
      std::string location = "beamcorr: " + c.location;
      location.replace(location.find('@'), 1, dir_);
      ASSERT_FALSE(report.empty());
      EXPECT_EQ(report[at++], location);
    }
    if (c.platformError != 0) {
      ASSERT_FALSE(report.empty());
      EXPECT_EQ(report[at++], std::string("beamcorr: ") + std::strerror(c.platformError));
    }
    std::string expected = c.report;
    if (auto folder = expected.find('@'); folder != std::string::npos) expected.replace(folder, 1, dir_);
    ASSERT_GT(report.size(), at + 1);
    EXPECT_EQ(report[at], "beamcorr: severe (" + std::to_string(c.status) + "): " + expected);
    EXPECT_EQ(report[at + 1].rfind("Image", 0), 0u) << "the stack trace block follows the report line";

    if (c.keptLines == -1) {
      EXPECT_FALSE(std::filesystem::exists(path("out.fos")));
    } else if (c.keptLines == -2) {
      EXPECT_EQ(readFile(path("out.fos")), "h\r\nNREF\r\n    100001\r\n# first\r\n");
    } else {
      EXPECT_EQ(readFile(path("out.fos")), firstLines(full, c.keptLines));
    }
  }
}

// The cut at the first record: an existing output file keeps what no record
// of this run replaced. (The records of channel 3 are handed over from the
// statement's own buffer, so no output buffer grows for them.)
TEST_F(FaultInjection, FailuresAtTheFirstRecordOfAnExistingOutputFile) {
  const std::string old = "old content of the output file, longer than the first header line\r\n";
  struct Case {
    const char* what;
    Plan plan;
    int status;
    int platformError;
    std::string output;
  };
  const Case cases[] = {
      // The record was written, the old tail behind it could not be cut.
      {"cut fails", {Fault::cut, "out.fos", 0, EFBIG}, 38, EFBIG, "Fault list\r\n" + old.substr(12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(kReflection, kBeam);
    writeFile(path("out.fos"), old);
    const ChildResult result = run(c.plan);
    EXPECT_EQ(result.status, c.status);
    std::vector<std::string> report = lines(result.err);
    ASSERT_GE(report.size(), c.platformError != 0 ? 2u : 1u);
    if (c.platformError != 0) {
      EXPECT_EQ(report[0], std::string("beamcorr: ") + std::strerror(c.platformError));
    }
    const std::string text = c.status == 38 ? "error during write" : "output statement overflows record";
    EXPECT_EQ(report[c.platformError != 0 ? 1 : 0],
              "beamcorr: severe (" + std::to_string(c.status) + "): " + text + ", unit 3, file " + dir_ + "/out.fos");
    EXPECT_EQ(readFile(path("out.fos")), c.output);
  }
}

// A disk that fills in the middle of a record: the part that was written is
// cut off again, so the file ends at a line end; a failure of that cut leaves
// the part in place and adds nothing to the report.
TEST_F(FaultInjection, RecordCutShortByAFullDisk) {
  writeInputs(kReflection, kBeam);
  ASSERT_EQ(run({}).status, 0);
  const std::string full = readFile(path("out.fos"));
  const std::string seventh = firstLines(full, 7).substr(firstLines(full, 6).size());
  struct Case {
    const char* what;
    Plan plan;
    std::string output;
  };
  const Case cases[] = {
      {"in a row", {Fault::shortWrite, "out.fos", 6, ENOSPC}, firstLines(full, 6)},
      {"in the first line", {Fault::shortWrite, "out.fos", 0, ENOSPC}, ""},
      {"in a row, the cut failing too",
       {Fault::shortWriteUncut, "out.fos", 6, ENOSPC},
       firstLines(full, 6) + seventh.substr(0, seventh.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeInputs(kReflection, kBeam);
    const ChildResult result = run(c.plan);
    EXPECT_EQ(result.status, 38);
    const std::vector<std::string> report = lines(result.err);
    ASSERT_GE(report.size(), 3u);
    EXPECT_EQ(report[0], std::string("beamcorr: ") + std::strerror(ENOSPC));
    EXPECT_EQ(report[1], "beamcorr: severe (38): error during write, unit 3, file " + dir_ + "/out.fos");
    EXPECT_EQ(report[2].rfind("Image", 0), 0u);
    const std::string output = readFile(path("out.fos"));
    EXPECT_EQ(output, c.output);
    if (c.plan.fault == Fault::shortWrite && !output.empty()) {
      EXPECT_EQ(output.back(), '\n');
    }
  }
}

}  // namespace
}  // namespace beamcorr::textio
