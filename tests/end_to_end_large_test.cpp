// SPDX-License-Identifier: MIT
// A reflection block and a beam table longer than 100000 lines each are
// processed in full: both tables grow as needed.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end_harness.h"

namespace {

using beamcorr::testing::kDialogue;
using beamcorr::testing::runProgram;
using beamcorr::testing::Scratch;

TEST(EndToEndLarge, BlockAndBeamTableBeyondOneHundredThousandLines) {
  constexpr int kRecords = 100050;
  constexpr int kEntries = 100010;
  // Every record but the last looks up key 0.5 (entry 1, factor 2); the last
  // one looks up 100004, which only entry 100005 (key 100005, factor 3) exceeds.
  std::string reflections = "NREF\n" + std::to_string(kRecords) + "\n";
  for (int p = 1; p < kRecords; ++p) reflections += std::to_string(p % 10000) + " 1 2 0 0 0 1.5 0.5 0 0\n";
  reflections += "7 7 7 0 0 0 1.5 100004 0 0\nafter the block\n";
  std::string beams;
  for (int k = 1; k <= kEntries; ++k) beams += std::to_string(k) + (k == 100005 ? " 3.0\n" : " 2.0\n");

  Scratch scratch;
  scratch.write("in.fos", reflections);
  scratch.write("beam.dat", beams);
  const auto result = runProgram(scratch, kDialogue);
  ASSERT_EQ(result.status, 0) << result.err;

  const std::string out = scratch.read("out.fos");
  const std::string zeros = "         0.0000         0.0000         0.0000";
  const std::string tail = "      0.0000  0.0000\r\n";
  const std::string firstRow = "    2    1    2" + zeros + "   3.00000      0.500000    " + tail;
  const std::string lastRows = "   49    1    2" + zeros + "   3.00000      0.500000    " + tail + "    7    7    7" +
                               zeros + "   4.50000       100004.    " + tail + "after the block\r\n";
  const std::string head = "NREF\r\n    100050\r\n";
  ASSERT_EQ(out.size(), head.size() + (kRecords - 1) * 110 + 17);
  EXPECT_EQ(out.substr(0, head.size() + 110), head + firstRow);
  EXPECT_EQ(out.substr(out.size() - lastRows.size()), lastRows);
}

}  // namespace
