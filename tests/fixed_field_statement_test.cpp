// SPDX-License-Identifier: MIT
// Fixed-field statements on channels and on the in-memory record: whole
// records written, character and integer fields read, and every outcome
// (end of file, read and conversion failures, with and without their flags).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record_channel_fixture.h"
#include "textio/channels/record_channel.h"
#include "textio/platform/platform.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"

namespace beamcorr::textio {
namespace {

using testing::nameField;
using testing::readFile;
using testing::writeFile;

class FixedFieldStatement : public beamcorr::testing::ScratchTest {
 protected:
  // The ASSERT returns only from this helper on failure, not from the calling test.
  void connectFile(int channel, const std::string& name) { ASSERT_EQ(connect(channel, nameField(path(name))), 0); }

  // One (A512) read into the 512-character buffer.
  int readLine(FieldFormat format, bool handlesErrors, bool handlesEndOfFile) {
    // Returns readFixed's status: 0, -1 at end of file when that is handled, or an error code when
    // errors are handled.
    const InputItem items[] = {InputItem::of(buffer_, sizeof buffer_)};
    return readFixed(kReflectionChannel, format, items, handlesErrors, handlesEndOfFile);
  }
  std::string buffer() const { return std::string(buffer_, sizeof buffer_); }
  // A record shorter than 512 is expected blank-filled to the full buffer.
  static std::string padded(std::string text) {
    text.resize(512, ' ');
    return text;
  }

  char buffer_[512];
};

// Each record ends in CR LF. An empty A item gives just CR LF, and the 512-character item is
// written whole. The smallest int32 needs eleven columns, so I10 gives ten asterisks, while the
// largest fits exactly.
TEST_F(FixedFieldStatement, WritesWholeRecordsEndingInCrLf) {
  connectFile(kOutputChannel, "out.fos");
  const std::string long512(512, 'x');
  const OutputItem row[] = {OutputItem::of(std::int32_t{2}), OutputItem::of(std::int32_t{-1}),
                            OutputItem::of(std::int32_t{0}), OutputItem::of(12.5f),
                            OutputItem::of(-3.25f),          OutputItem::of(100.0f),
                            OutputItem::of(1234.5f),         OutputItem::of(1.5f),
                            OutputItem::of(0.25f),           OutputItem::of(0.125f)};
  writeFixed(kOutputChannel, formats::kRow, row);
  const OutputItem empty[] = {OutputItem::of(std::string_view{})};
  writeFixed(kOutputChannel, formats::kA, empty);
  const OutputItem full[] = {OutputItem::of(std::string_view(long512))};
  writeFixed(kOutputChannel, formats::kA, full);
  const OutputItem smallest[] = {OutputItem::of(std::int32_t{-2147483647 - 1})};
  writeFixed(kOutputChannel, formats::kI10, smallest);
  const OutputItem largest[] = {OutputItem::of(std::int32_t{2147483647})};
  writeFixed(kOutputChannel, formats::kI10, largest);
  EXPECT_EQ(readFile(path("out.fos")),
            "    2   -1    0        12.5000        -3.2500       100.0000   1234.50       1.50000          0.2500"
            "  0.1250\r\n"
            "\r\n" +
                long512 + "\r\n**********\r\n2147483647\r\n");
}

// A list known only at run time, with more fields than the builder keeps
// at hand and a record longer than it builds without allocating: the fields
// as the single edits make them, each one after the other, the A field as
// wide as its item, the wrong kind as asterisks.
TEST_F(FixedFieldStatement, ListsOfAnyLengthBuildTheirRecordFieldByField) {
  connectFile(kOutputChannel, "out.fos");
  using K = FieldEdit::Kind;
  // By the expected text, these edits give twenty I3 fields, A4 right-justifying "ab", G14.6, an A
  // field as long as its 1500-byte item, and two F8.2 fields. The scale edit adds no columns. The
  // integer 5 under F gives asterisks, and -0.125 ties to the even -0.12.
  const FieldEdit edits[] = {{K::integer, 20, 3},    {K::character, 1, 4},     {K::scale, 1, 0, 0, 1},
                             {K::general, 1, 14, 6}, {K::characterItemLength}, {K::fixed, 2, 8, 2}};
  const std::string text(1500, 't');
  std::vector<OutputItem> items;
  std::string expected;
  // The expected I3 texts come from formatInteger itself, so values such as -300 that overflow
  // three columns need no asterisks written by hand.
  for (std::int32_t i = 0; i < 20; ++i) {
    items.push_back(OutputItem::of(i * 37 - 300));
    char field[3];
    detail::formatInteger(i * 37 - 300, 3, field);
    expected.append(field, 3);
  }
  items.push_back(OutputItem::of(std::string_view("ab")));
  expected += "  ab";
  items.push_back(OutputItem::of(1234.5678f));
  expected += "   1234.57    ";
  items.push_back(OutputItem::of(std::string_view(text)));
  expected += text;
  items.push_back(OutputItem::of(std::int32_t{5}));
  expected += "********";
  items.push_back(OutputItem::of(-0.125f));
  expected += "   -0.12";
  // The list is written first cut to three items, where the record stops after 9 columns though
  // edits remain, then whole. Each time, formatRecord into a recordLength-sized buffer must equal
  // the line writeFixed adds to the file.
  for (const std::size_t count : {std::size_t{3}, items.size()}) {
    const std::span<const OutputItem> given(items.data(), count);
    std::string built(detail::recordLength(edits, given), '?');
    detail::formatRecord(edits, given, built.data());
    EXPECT_EQ(built, expected.substr(0, count == 3 ? 9 : expected.size()));
    writeFixed(kOutputChannel, edits, given);
  }
  EXPECT_EQ(readFile(path("out.fos")), expected.substr(0, 9) + "\r\n" + expected + "\r\n");
}

// A 600-byte line is cut at 512, and the next read starts at the next record. Tab, NUL and an
// inner CR are kept, but the CR before LF is dropped. A last line with no LF is still a record.
TEST_F(FixedFieldStatement, CharacterInputPadsCutsAndKeepsEveryByte) {
  const std::string line600 = std::string(511, 'a') + "bc" + std::string(87, 'd');
  const std::string odd("x\ty\0z\rw\xff", 9);
  writeFile(path("in.fos"), "abc\n" + line600 + "\n" + odd + "\r\nlast");
  connectFile(kReflectionChannel, "in.fos");
  ASSERT_EQ(readLine(formats::kA512, false, false), 0);
  EXPECT_EQ(buffer(), padded("abc"));
  ASSERT_EQ(readLine(formats::kA512, false, false), 0);
  EXPECT_EQ(buffer(), line600.substr(0, 512));
  ASSERT_EQ(readLine(formats::kA, false, false), 0);  // the next record, not the rest of the long one
  EXPECT_EQ(buffer(), padded(odd));
  ASSERT_EQ(readLine(formats::kA, false, false), 0);  // a last line without LF
  EXPECT_EQ(buffer(), padded("last"));
  // End of file: -1 with the flag, and the buffer keeps the previous line.
  EXPECT_EQ(readLine(formats::kA512, true, true), -1);
  // With only end of file handled the result is also -1. Neither read at end of file touches the
  // buffer.
  EXPECT_EQ(readLine(formats::kA512, false, true), -1);
  EXPECT_EQ(buffer(), padded("last"));
}

// With end of file unhandled, the second read ends the child with status 24 and a message naming
// unit 1 and the file, whatever the error flag says. The lambda's 100 or 101 is never reached.
TEST_F(FixedFieldStatement, UnhandledEndOfFileIsFatal) {
  writeFile(path("in.fos"), "only\n");
  for (const bool handlesErrors : {false, true}) {
    const auto result = inChild([&] {
      connectFile(kReflectionChannel, "in.fos");
      readLine(formats::kA512, handlesErrors, false);
      return readLine(formats::kA512, handlesErrors, false) == 0 ? 100 : 101;
    });
    EXPECT_EQ(result.status, 24) << handlesErrors;
    EXPECT_NE(result.err.find("end-of-file during read, unit 1, file " + path("in.fos")), std::string::npos)
        << result.err;
  }
}

// Installed through platform::Override; every call fails with errno EIO.
ssize_t failingRead(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

// With errors handled the read returns 39 whatever the end-of-file flag says, and the buffer keeps
// its earlier text. Without that flag the child ends with status 39. The Override lasts only for
// its scope.
TEST_F(FixedFieldStatement, ReadFailureIsReturnedOnlyWithItsFlag) {
  writeFile(path("in.fos"), "line\n");
  connectFile(kReflectionChannel, "in.fos");
  const std::string before = padded("before");
  before.copy(buffer_, sizeof buffer_);
  platform::Calls calls = platform::system();
  calls.read = failingRead;
  {
    const platform::Override failing(calls);
    EXPECT_EQ(readLine(formats::kA512, true, false), 39);
    EXPECT_EQ(readLine(formats::kA512, true, true), 39);
  }
  EXPECT_EQ(buffer(), before);
  const auto result = inChild([&] {
    const platform::Override failing(calls);
    readLine(formats::kA512, false, true);
    return 100;
  });
  EXPECT_EQ(result.status, 39);
  EXPECT_NE(result.err.find("error during read, unit 1"), std::string::npos) << result.err;
}

// '   12a' fails with 64 and leaves value at 5. The bad record is still consumed, so the next read
// takes -77 from the first ten columns and ignores 'tail'.
TEST_F(FixedFieldStatement, IntegerFieldFromChannel) {
  writeFile(path("in.fos"), "   12a\n  -77     tail\n");
  connectFile(kReflectionChannel, "in.fos");
  std::int32_t value = 5;
  const InputItem items[] = {InputItem::of(&value)};
  EXPECT_EQ(readFixed(kReflectionChannel, formats::kI10, items, true, false), 64);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(readFixed(kReflectionChannel, formats::kI10, items, true, false), 0);
  EXPECT_EQ(value, -77);
}

// I10 reads only the first ten columns of the 512-column line, so ' 1 2      99' gives 12. In this
// call there is no flag for a conversion failure: the child ends with status 64, reporting unit -5
// and the internal-read name.
TEST_F(FixedFieldStatement, CountFieldFromTheLineBuffer) {
  const struct {
    const char* line;
    std::int32_t value;
  } cases[] = {
      {"         4 reflections", 4}, {"4", 4}, {"        -3", -3}, {"", 0}, {"12,34", 12}, {" 1 2      99", 12},
  };
  for (const auto& c : cases) {
    const std::string line = padded(c.line);
    std::int32_t value = 99;
    const InputItem items[] = {InputItem::of(&value)};
    EXPECT_EQ(readFixedFromBuffer(line, formats::kI10, items), 0);
    EXPECT_EQ(value, c.value) << '"' << c.line << '"';
  }
  const auto result = inChild([&] {
    std::int32_t value = 0;
    const InputItem items[] = {InputItem::of(&value)};
    readFixedFromBuffer(padded("1.5"), formats::kI10, items);
    return 100;
  });
  EXPECT_EQ(result.status, 64);
  EXPECT_NE(result.err.find("input conversion error, unit -5, file Internal Formatted Read"), std::string::npos)
      << result.err;
}

// Fails writes with ENOSPC on descriptors above 2 and passes the standard descriptors through, so
// the fatal message still reaches stderr.
ssize_t failingWrite(int fd, const void* data, std::size_t size) {
  if (fd > 2) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, data, size);
}

// A failed write has no flag to return it: writeFixed ends the child with status 38 and reports
// unit 3.
TEST_F(FixedFieldStatement, WriteFailureIsFatal) {
  const auto result = inChild([&] {
    connectFile(kOutputChannel, "out.fos");
    platform::Calls calls = platform::system();
    calls.write = failingWrite;
    const platform::Override failing(calls);
    const OutputItem items[] = {OutputItem::of(std::int32_t{4})};
    writeFixed(kOutputChannel, formats::kI10, items);
    return 100;
  });
  EXPECT_EQ(result.status, 38);
  EXPECT_NE(result.err.find("error during write, unit 3"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace beamcorr::textio
