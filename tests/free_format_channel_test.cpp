// SPDX-License-Identifier: MIT
// Free-format reads from a channel (records from a file) and the free-format
// write: record ends, quoted values over records, the beam-line statuses,
// where the next statement starts, and the fatal report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "textio/channels/record_channel.h"
#include "textio/statements/free_format.h"

namespace beamcorr::textio {
namespace {

constexpr float kOld = -7.0f;

class FreeFormatChannel : public testing::Test {
 protected:
  void SetUp() override {
    resetChannels();
    char pattern[] = "/tmp/beamcorr-ff-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = pattern;
  }
  void TearDown() override {
    resetChannels();
    std::remove(path_.c_str());
  }
  // Connects `channel` to a file holding `content`.
  void open(int channel, const std::string& content) {
    std::ofstream(path_, std::ios::binary) << content;
    std::string field = path_;
    field.resize(512, ' ');
    ASSERT_EQ(connect(channel, field), 0);
  }
  std::string contents() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The beam-table statement: key and factor, both flags set.
  int beam(float& key, float& factor) {
    const FreeItem items[] = {FreeItem::real(&key), FreeItem::real(&factor)};
    return readFree(kBeamChannel, items, true, true);
  }
  // The same values as one item of two, as the beam table reads them.
  int beamEntry(float& key, float& factor) {
    float entry[2] = {key, factor};
    const FreeItem items[] = {FreeItem::reals(entry, 2)};
    const int status = readFree(kBeamChannel, items, true, true);
    key = entry[0];
    factor = entry[1];
    return status;
  }
  std::string path_;
};

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST_F(FreeFormatChannel, BeamLines) {
  struct Case {
    const char* file;
    int status;
    std::uint32_t key, factor;
  };
  const std::uint32_t o = bits(kOld);
  const Case cases[] = {
      {"1.5\n2.5\n", 0, 0x3FC00000, 0x40200000},
      {"1.0 2.0 3.0\n", 0, 0x3F800000, 0x40000000},
      {"\n   \r\n1.5 \r 2.5\r\r\n", 0, 0x3FC00000, 0x40200000},  // blank records, CRs as blanks
      {"1.5\t2.5\r\n", 0, 0x3FC00000, 0x40200000},
      {"1.5 abc\n", 59, 0x3FC00000, o},
      {"1.5 1e39\n", 64, 0x3FC00000, 0x7F800000},
      {"1.5 1e-46\n", 0, 0x3FC00000, 0x00000000},
      {"T 1.0\n", 64, o, o},
      {".t 1.0\n", 64, o, o},
      {"1.5 INF\n", 0, 0x3FC00000, 0x7F800000},
      {"1.5 nan\n", 0, 0x3FC00000, 0xFFC00000},
      {"1.5\r2.5\n", 59, o, o},  // a CR inside a record ends no number
      {"1.5 '2.5'\n", 64, 0x3FC00000, o},
      {"1.5", -1, 0x3FC00000, o},  // last line holds only a key
      {"", -1, o, o},
      {"\n\n", -1, o, o},
      {"1.5 'x\n", 64, 0x3FC00000, o},
      {"5 ,3\n", 0, 0x40A00000, 0x40400000},  // a comma after a blank ends the key
      {"5\t,\t3\n", 0, 0x40A00000, 0x40400000},
      {"5 \n ,3\n", 0, 0x40A00000, 0x40400000},
      {"5 ,,3\n", 0, 0x40A00000, o},  // the second comma is a null factor
  };
  for (const Case& c : cases) {
    for (const bool oneItem : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (oneItem ? " (one item of two)" : " (two items)"));
      resetChannels();
      open(kBeamChannel, c.file);
      float key = kOld, factor = kOld;
      EXPECT_EQ(oneItem ? beamEntry(key, factor) : beam(key, factor), c.status);
      EXPECT_EQ(bits(key), c.key);
      EXPECT_EQ(bits(factor), c.factor);
    }
  }
}

// A last line without LF, read after the read-ahead buffer was refilled:
// behind it stand bytes of earlier lines (digits here), which no value may
// take for its own. The padding moves the line end over every position of
// the earlier lines.
TEST_F(FreeFormatChannel, LastLineWithoutLineEndAfterARefill) {
  const std::string line = "111111111111 1\n";
  for (std::size_t pad = 0; pad < line.size(); ++pad) {
    SCOPED_TRACE(pad);
    std::string file;
    while (file.size() < 9000) file += line;
    file += std::string(pad, ' ') + "1.5 2.5";
    resetChannels();
    open(kBeamChannel, file);
    float key = kOld, factor = kOld;
    int status = 0;
    while (status == 0 && factor != 2.5f) status = beam(key, factor);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(key, 1.5f);
    EXPECT_EQ(beam(key, factor), -1);
  }
}

TEST_F(FreeFormatChannel, EachStatementStartsWithTheNextRecord) {
  open(kBeamChannel, "1 2 3\n4 abc\n5 6\n7 8 9\n10\n");
  float key = kOld, factor = kOld;
  EXPECT_EQ(beam(key, factor), 0);   // the 3 is ignored
  EXPECT_EQ(beam(key, factor), 59);  // leaves the channel at the next record
  EXPECT_EQ(key, 4.0f);
  EXPECT_EQ(beam(key, factor), 0);
  EXPECT_EQ(key, 5.0f);
  EXPECT_EQ(factor, 6.0f);
  EXPECT_EQ(beam(key, factor), 0);
  EXPECT_EQ(key, 7.0f);
  EXPECT_EQ(beam(key, factor), -1);
  EXPECT_EQ(key, 10.0f);
  EXPECT_EQ(factor, 8.0f);
}

TEST_F(FreeFormatChannel, CommasLookBackOverRecordEnds) {
  struct Case {
    const char* file;
    std::array<std::int32_t, 3> expected;
    std::int32_t next;  // what the following statement reads first
  };
  const std::int32_t o = -7;
  const Case cases[] = {
      {"1,\n,3\n99\n", {1, o, 3}, 99},        {"1\n,2,3\n99\n", {1, 2, 3}, 99}, {"1,,\n,4\n99\n", {1, o, o}, 99},
      {"1 2\n\n   \n3\n99\n", {1, 2, 3}, 99}, {"2*\n5 6\n99\n", {o, o, 5}, 99}, {"1 2 3 4\n99\n", {1, 2, 3}, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    resetChannels();
    open(kReflectionChannel, c.file);
    std::array<std::int32_t, 3> v{o, o, o};
    const FreeItem items[] = {FreeItem::integer(&v[0]), FreeItem::integer(&v[1]), FreeItem::integer(&v[2])};
    EXPECT_EQ(readFree(kReflectionChannel, items, true, true), 0);
    EXPECT_EQ(v, c.expected);
    std::int32_t next = 0;
    EXPECT_EQ(readFree(kReflectionChannel, std::array{FreeItem::integer(&next)}, true, true), 0);
    EXPECT_EQ(next, c.next);
  }
}

TEST_F(FreeFormatChannel, QuotedValuesContinueOverRecordEnds) {
  struct Case {
    const char* file;
    int status;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"'my \n file.fos' x\n", 0, "my  file.fos", "x"},
      {"'ab\ncd'\n'ef'\n", 0, "abcd", "ef"},  // a delimiter ending a record closes the value
      {"'it''s'\n\"a''b\"\n", 0, "it's", "a''b"},
      {"'a\rb' c\r\n", 0, "a\rb", "c"},  // inside a quoted value a CR is data
      {"'never closed\nstill open\n", 59, "old", "old"},
      {"x 'open\n", 59, "x", "old"},
      {"sub/a.fos /x\n", 0, "sub/a.fos", "/x"},  // a slash belongs to a character value
      {"/\n/,\n", 0, "/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    resetChannels();
    open(kBeamChannel, c.file);
    char first[16], second[16];
    std::memcpy(first, "old             ", 16);
    std::memcpy(second, "old             ", 16);
    const FreeItem items[] = {FreeItem::character(first, 16), FreeItem::character(second, 16)};
    EXPECT_EQ(readFree(kBeamChannel, items, true, true), c.status);
    auto padded = [](std::string s) { return s + std::string(16 - s.size(), ' '); };
    EXPECT_EQ(std::string(first, 16), padded(c.first));
    EXPECT_EQ(std::string(second, 16), padded(c.second));
  }
}

TEST_F(FreeFormatChannel, UnhandledOutcomesNameTheChannelAndFile) {
  float key = kOld;
  const FreeItem items[] = {FreeItem::real(&key)};
  open(kBeamChannel, "x\n");
  EXPECT_EQ(readFree(kBeamChannel, items, true, true), 59);
  EXPECT_EXIT(readFree(kBeamChannel, items, true, false), testing::ExitedWithCode(24),
              "severe \\(24\\): end-of-file during read, unit 2, file " + path_);
  // (a death test's child shares the file offset, so reconnect before the next one)
  resetChannels();
  open(kBeamChannel, "x\n");
  EXPECT_EXIT(readFree(kBeamChannel, items, false, true), testing::ExitedWithCode(59),
              "severe \\(59\\): list-directed I/O syntax error, unit 2, file " + path_);
}

TEST_F(FreeFormatChannel, WriteIsOneLineWithALeadingBlank) {
  open(kOutputChannel, "old content that disappears\n");
  writeFree(kOutputChannel, "input file name (*.fos)");
  writeFree(kOutputChannel, "");
  const std::string wide(700, 'w');
  writeFree(kOutputChannel, wide);
  resetChannels();
  EXPECT_EQ(contents(), " input file name (*.fos)\r\n \r\n " + wide + "\r\n");
}

}  // namespace
}  // namespace beamcorr::textio
