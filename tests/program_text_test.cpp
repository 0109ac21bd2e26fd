// SPDX-License-Identifier: MIT
// The frame's writes of the program's own texts (program_text.h) go through
// the platform seam: a failing or short write to standard output.
#include "textio/frame/program_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "textio/platform/platform.h"

namespace {

using beamcorr::textio::writeProgramOutput;
namespace platform = beamcorr::textio::platform;

std::string written[3];
int outputError = 0;    // errno of every write to standard output, 0 for none
std::size_t piece = 0;  // the most a write to standard output takes, 0 for all

ssize_t fakeWrite(int fd, const void* data, std::size_t size) {
  if (fd == STDOUT_FILENO && outputError != 0) {
    errno = outputError;
    return -1;
  }
  if (fd == STDOUT_FILENO && piece != 0 && size > piece) size = piece;
  written[fd].append(static_cast<const char*>(data), size);
  return static_cast<ssize_t>(size);
}

class ProgramText : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& text : written) text.clear();
    outputError = 0;
    piece = 0;
  }
  platform::Calls calls() const {
    platform::Calls fake = platform::current();
    fake.write = fakeWrite;
    return fake;
  }
};

TEST_F(ProgramText, ShortWritesAreContinued) {
  piece = 3;
  const platform::Override seam(calls());
  EXPECT_EQ(writeProgramOutput("beamcorr 1.0\n"), 0);
  EXPECT_EQ(written[STDOUT_FILENO], "beamcorr 1.0\n");
  EXPECT_EQ(written[STDERR_FILENO], "");
}

TEST_F(ProgramText, AFailedWriteIsReportedOnStandardErrorWithStatus1) {
  struct Case {
    int error;
    const char* reported;
  };
  const Case cases[] = {
      {ENOSPC, "beamcorr: write error: No space left on device\n"},
      {EBADF, "beamcorr: write error: Bad file descriptor\n"},
      {EIO, "beamcorr: write error: Input/output error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    for (auto& text : written) text.clear();
    outputError = c.error;
    const platform::Override seam(calls());
    EXPECT_EQ(writeProgramOutput("Usage: beamcorr\n"), 1);
    EXPECT_EQ(written[STDERR_FILENO], c.reported);
  }
}

}  // namespace
