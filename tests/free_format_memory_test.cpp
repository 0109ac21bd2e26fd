// SPDX-License-Identifier: MIT
// Free-format reads from an in-memory record: values, separators, repeat
// counts, conversions and the failures with what they leave in the items.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "textio/statements/free_format.h"

namespace beamcorr::textio {
namespace {

// Every item starts from this value, so an item that a failure, a null value or a slash leaves
// untouched shows as -7 in the expected results.
constexpr std::int32_t kOldInt = -7;
constexpr float kOldReal = -7.0f;

// Reads with both flags set, so every outcome comes back as a status.
int readMemory(std::string_view record, std::initializer_list<FreeItem> items) {
  // With both flags set, end-of-file (-1), syntax errors (59) and conversion errors (64) come back
  // as the status instead of ending the process with the severe report that
  // FlagsChooseBetweenStatusAndReport exercises.
  return readFreeFromMemory(record, std::span<const FreeItem>(items.begin(), items.size()), true, true);
}

// Lays text over 512 blanks, so a text that fits gives the 512-character buffer the data line is
// read from, blank after the text.
std::string lineBuffer(std::string_view text) {
  std::string line(512, ' ');
  line.replace(0, text.size(), text);
  return line;
}

// Results are compared by bit pattern, so a negative zero, an infinity or a NaN must match exactly
// and -0 never passes for +0.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// `count` copies of c between apostrophes.
std::string quotedRun(std::size_t count, char c) {
  // The string is count + 2 long and both ends become apostrophes: quotedRun(3, 'b') gives 'bbb',
  // a quoted value of three characters.
  std::string text(count + 2, c);
  text.front() = text.back() = '\'';
  return text;
}

// The data line: three integers and a run of seven reals, from the 512-character buffer.
struct DataLine {
  // The fields start at the old values, so each case can show which items the read never reached.
  std::array<std::int32_t, 3> indices{kOldInt, kOldInt, kOldInt};
  std::array<float, 7> values{kOldReal, kOldReal, kOldReal, kOldReal, kOldReal, kOldReal, kOldReal};
  // Three integer items and one item that takes seven reals in a row, all read from the padded
  // buffer.
  int read(std::string_view text) {
    const std::string line = lineBuffer(text);
    return readMemory(line, {FreeItem::integer(&indices[0]), FreeItem::integer(&indices[1]),
                             FreeItem::integer(&indices[2]), FreeItem::reals(values.data(), 7)});
  }
};

TEST(FreeFormatDataLine, Examples) {
  struct Case {
    const char* text;
    int status;
    std::array<std::int32_t, 3> indices;
    std::array<float, 7> values;
  };
  const float o = kOldReal;
  const std::int32_t o32 = kOldInt;
  // A slash ends the statement and leaves the remaining reals old; nine values reach the record
  // end and give -1 with the seventh real old. In memory a CR is neither blank nor part of a
  // number, so "2\r3" fails with 59 at that value. LF counts as a blank between values, but "2\n3"
  // is one token and fails at the second integer. An overflowing 1e99 gives 64 and still stores
  // infinity, and the reals after it stay old.
  const Case cases[] = {
      {"1 2 3 1.5 2.5 3.5 4.5 5.5 6.5 7.5", 0, {1, 2, 3}, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f}},
      {"1 2 3 1.5 2.5 /", 0, {1, 2, 3}, {1.5f, 2.5f, o, o, o, o, o}},
      {"1 2 3 5*0.5 6 7", 0, {1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 6.0f, 7.0f}},
      {"1,2,3,,,0.5,0.5,0.5,0.5,0.5", 0, {1, 2, 3}, {o, o, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {"2.9 -2.9 1E1 1 2 3 4 5 6 7", 0, {2, -2, 10}, {1, 2, 3, 4, 5, 6, 7}},
      {"1 2 3 1 2 3 4 5 6 7 8", 0, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}},  // the eleventh is ignored
      {"1 2 3 1 2 3 4 5 6", -1, {1, 2, 3}, {1, 2, 3, 4, 5, 6, o}},     // nine values: end of record
      {"1 2 3 1 2\r3 4 5 6 7", 59, {1, 2, 3}, {1, o, o, o, o, o, o}},  // CR is no blank in memory
      {"1 2 3 1 2 \r 3 4 5 6", 59, {1, 2, 3}, {1, 2, o, o, o, o, o}},
      {"1\t2 \n 3 1 2 3 4 5 6 7", 0, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7}},    // tab and LF are blanks
      {"1 2\n3 1 2 3 4 5 6 7", 59, {1, o32, o32}, {o, o, o, o, o, o, o}},  // but LF does not end a number
      {"1 2 3 4*1.5 3*", 0, {1, 2, 3}, {1.5f, 1.5f, 1.5f, 1.5f, o, o, o}},
      // plain values, then forms that only the general path takes, inside the run of reals
      {"1 2 3 1.5 2.5 2*4 6,,8", 0, {1, 2, 3}, {1.5f, 2.5f, 4, 4, 6, o, 8}},
      {"1 2 3 1.5 2.5 1e99 6 7 8", 64, {1, 2, 3}, {1.5f, 2.5f, std::numeric_limits<float>::infinity(), o, o, o, o}},
  };
  for (const Case& c : cases) {
    DataLine line;
    EXPECT_EQ(line.read(c.text), c.status) << c.text;
    EXPECT_EQ(line.indices, c.indices) << c.text;
    // One message per value position, so a failing case names the first real that differs.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(bits(line.values[i]), bits(c.values[i])) << c.text << " value " << i + 1;
  }
}

// A record in memory ends where its text ends, whatever stands behind it in
// the caller's storage (here a digit or a point that would lengthen the last
// value): nothing is promised behind it.
TEST(FreeFormatDataLine, TheRecordEndsWhereItsTextEnds) {
  struct Case {
    const char* storage;
    std::size_t length;
    std::int32_t integer;
    float real0, real1;
  };
  // The length, not the string's terminator, ends the record: "1 2.5 3.59" with length 9 is read
  // as "1 2.5 3.5", giving 3.5, and "7 1 2." with length 5 is "7 1 2", giving 2.0 with no point.
  const Case cases[] = {
      {"1 2.5 3.59", 9, 1, 2.5f, 3.5f},
      {"12 2.5 35", 8, 12, 2.5f, 3.0f},
      {"7 1 2.", 5, 7, 1.0f, 2.0f},
      {"1 2 34", 5, 1, 2.0f, 3.0f},
  };
  for (const Case& c : cases) {
    std::int32_t integer = kOldInt;
    float reals[2] = {kOldReal, kOldReal};
    EXPECT_EQ(
        readMemory(std::string_view(c.storage, c.length), {FreeItem::integer(&integer), FreeItem::reals(reals, 2)}), 0)
        << c.storage;
    EXPECT_EQ(integer, c.integer) << c.storage;
    EXPECT_EQ(bits(reals[0]), bits(c.real0)) << c.storage;
    EXPECT_EQ(bits(reals[1]), bits(c.real1)) << c.storage;
  }
}

TEST(FreeFormatSeparators, CommasNullsAndRepeatsForThreeItems) {
  struct Case {
    const char* text;
    int status;
    std::array<std::int32_t, 3> expected;
  };
  const std::int32_t o = kOldInt;
  // "2*" with no value is a null for two items, so "2*,,5" spends its second comma as the null for
  // the third. "1,2," and ",," reach the record end while an item is still open and give -1, while
  // ",,," closes all three. A zero or signed repeat count and a blank before the star are syntax
  // errors (59). ".f" and 2147483648 are conversion errors (64) that still store 0 in their item.
  const Case cases[] = {
      {"1,2,3", 0, {1, 2, 3}},
      {"1,,3", 0, {1, o, 3}},
      {",2,3", 0, {o, 2, 3}},
      {"1 , 2 3", 0, {1, 2, 3}},
      {",,,", 0, {o, o, o}},
      {"1,2,", -1, {1, 2, o}},
      {",,", -1, {o, o, o}},
      {"3*2", 0, {2, 2, 2}},
      {"5*1", 0, {1, 1, 1}},
      {"1,2*3", 0, {1, 3, 3}},
      {"2*,5", 0, {o, o, 5}},
      {"2* ,5", 0, {o, o, 5}},
      {"2*,,5", 0, {o, o, o}},
      {"2*/ 9", 0, {o, o, o}},
      {"1 2*", 0, {1, o, o}},
      {"1/2 3", 0, {1, o, o}},
      {"/", 0, {o, o, o}},
      {"007 +8 -0", 0, {7, 8, 0}},
      {"0*3", 59, {o, o, o}},
      {"+2*3", 59, {o, o, o}},
      {"1.5*3", 59, {o, o, o}},
      {"1 *3", 59, {1, o, o}},
      {"1 99999999999*4", 64, {1, o, o}},
      {"1 2 abc", 59, {1, 2, o}},
      {"1 (2,3) 4", 59, {1, o, o}},
      {"1 ) 4", 59, {1, o, o}},
      {"1 '2' 3", 64, {1, o, o}},
      {"1 T 3", 59, {1, o, o}},
      {"1 .f 3", 64, {1, 0, o}},
      {"1 2147483648 3", 64, {1, 0, o}},
  };
  for (const Case& c : cases) {
    // Fresh old values per case, so the expected arrays show exactly which items each text
    // reached.
    std::array<std::int32_t, 3> v{o, o, o};
    EXPECT_EQ(readMemory(c.text, {FreeItem::integer(&v[0]), FreeItem::integer(&v[1]), FreeItem::integer(&v[2])}),
              c.status)
        << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
}

// One item that takes several values (a run of reals, as the data line's
// seven): a comma after blanks still ends the value before it when that
// value was read inside the run, and a comma after a comma is still a null.
// Each text is read as it stands and with a blank behind it, as the block
// line is.
TEST(FreeFormatSeparators, CommasInsideOneItemOfSeveralValues) {
  struct Case {
    const char* text;
    int status;
    std::array<float, 3> expected;
  };
  const float o = kOldReal;
  // As with separate items, one comma after blanks ends the value before it, a second comma makes
  // a null, and a trailing comma at the record end gives -1.
  const Case cases[] = {
      {"1 , 2 3", 0, {1, 2, 3}},
      {"1 ,2 3", 0, {1, 2, 3}},
      {"1\t,\t2,3", 0, {1, 2, 3}},
      {"1 2 , 3", 0, {1, 2, 3}},
      {"1.5 , 2.5e1 , -3", 0, {1.5f, 25, -3}},
      {"1 ,, 3", 0, {1, o, 3}},
      {"1 , , 3", 0, {1, o, 3}},
      {"1 2 ,", -1, {1, 2, o}},
      {"1 , /", 0, {1, o, o}},
      {"1 , x", 59, {1, o, o}},
  };
  for (const Case& c : cases) {
    // Each text is read twice, as it stands and with a blank appended; both reads must give the
    // same status and values.
    for (const std::string& text : {std::string(c.text), std::string(c.text) + " "}) {
      std::array<float, 3> v{o, o, o};
      EXPECT_EQ(readMemory(text, {FreeItem::reals(v.data(), 3)}), c.status) << '"' << text << '"';
      for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(v[i]), bits(c.expected[i])) << '"' << text << "\" value " << i + 1;
    }
  }
}

TEST(FreeFormatSeparators, RepeatedValueIsConvertedForEachItem) {
  std::int32_t i = kOldInt;
  float r = kOldReal;
  char name[4];
  // One repeated value is converted by each item's own type: "2" becomes the integer 2, the real
  // 2.0 and the character "2" padded with blanks.
  EXPECT_EQ(readMemory("3*2", {FreeItem::integer(&i), FreeItem::real(&r), FreeItem::character(name, 4)}), 0);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(r, 2.0f);
  EXPECT_EQ(std::string(name, 4), "2   ");
  // The quoted value fits the character item, but the integer item cannot take it: the status is
  // 64 and i keeps the 2 from the read above.
  EXPECT_EQ(readMemory("2*'ab'", {FreeItem::character(name, 4), FreeItem::integer(&i)}), 64);
  EXPECT_EQ(std::string(name, 4), "ab  ");
  EXPECT_EQ(i, 2);
  // Unquoted digits suit both kinds, so the integer item gets 17 and the status is 0.
  EXPECT_EQ(readMemory("2*17", {FreeItem::character(name, 4), FreeItem::integer(&i)}), 0);
  EXPECT_EQ(i, 17);
}

TEST(FreeFormatInteger, Conversions) {
  struct Case {
    const char* text;
    int status;
    std::int32_t expected;
  };
  // Reals are cut toward zero ("2.7" gives 2, "-0.5" gives 0), and an exponent may follow with no
  // letter ("1.0+3" gives 1000). Results outside the 32-bit range, a second exponent or a logical
  // give 64 and store 0. Scanning errors give 59 and leave the old value.
  const Case cases[] = {
      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, INT32_MIN},
      {"2147483648", 64, 0},
      {"-2147483649", 64, 0},
      {"99999999999999999999", 64, 0},
      {"1-2", 64, 0},
      {"INF", 64, 0},
      {"nan(x)", 64, 0},
      {"2.7", 0, 2},
      {"-2.7", 0, -2},
      {"1E3", 0, 1000},
      {"1.0+3", 0, 1000},
      {"2147483647.9", 0, 2147483647},
      {"-2147483648.9", 0, INT32_MIN},
      {"1e10", 64, 0},
      {"-1d10", 64, 0},
      {"1e400", 64, 0},
      {"1E5+3", 64, 0},
      {"-0.5", 0, 0},
      {"1.5E+", 59, kOldInt},
      {"--1", 59, kOldInt},
      {"'7'", 64, kOldInt},
      {"T", 59, kOldInt},
      {".T", 64, 0},
  };
  for (const Case& c : cases) {
    std::int32_t v = kOldInt;
    EXPECT_EQ(readMemory(c.text, {FreeItem::integer(&v)}), c.status) << c.text;
    EXPECT_EQ(v, c.expected) << c.text;
  }
}

TEST(FreeFormatReal, Conversions) {
  struct Case {
    const char* text;
    int status;
    std::uint32_t expected;
  };
  const std::uint32_t o = bits(kOldReal);
  // Ties round to even: 16777217 lies halfway between 2^24 and 2^24 + 2 and gives 2^24. Overflow
  // starts exactly at the halfway point to 2^128: the digits just below give the largest finite
  // value, the point itself gives infinity with 64. An unsigned or negative NaN text gives the
  // pattern with the sign set; only an explicit "+" clears it. A text that scans but breaks the
  // grammar gives 64 and stores a result, while a scanning error gives 59 and leaves the item
  // alone.
  const Case cases[] = {
      // the real grammar
      {"5", 0, 0x40A00000},
      {"1.0+3", 0, 0x447A0000},
      {"25-1", 0, 0x40200000},
      {"1e", 0, 0x3F800000},
      {"1.5E", 0, 0x3FC00000},
      {"1.5d0", 0, 0x3FC00000},
      {"15q-1", 0, 0x3FC00000},
      {".5", 0, 0x3F000000},
      {"-0", 0, 0x80000000},
      {"+0.0e-999999999999", 0, 0x00000000},
      // rounding
      {"16777217", 0, 0x4B800000},
      {"16777219", 0, 0x4B800002},
      {"0.1", 0, 0x3DCCCCCD},
      {"3.4028235E38", 0, 0x7F7FFFFF},
      {"1.4E-45", 0, 0x00000001},
      {"1.1754942E-38", 0, 0x007FFFFF},
      {"7.0064923216240853E-46", 0, 0x00000000},  // just below 2^-150
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625E-46",
       0, 0x00000000},  // exactly 2^-150: the tie goes to the even zero
      {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303E-46", 0, 0},  // 2^-150
      {"7.006492321624085354618647916449580656401309709382578858785341419448955413429304E-46", 0, 1},
      {"-1e-46", 0, 0x80000000},
      // overflow at the halfway point to 2^128
      {"340282356779733661637539395458142568447.999", 0, 0x7F7FFFFF},
      {"340282356779733661637539395458142568448", 64, 0x7F800000},
      {"1e39", 64, 0x7F800000},
      {"-1e39", 64, 0xFF800000},
      {"1e999999999999999999", 64, 0x7F800000},
      // special forms
      {"INF", 0, 0x7F800000},
      {"-Infinity", 0, 0xFF800000},
      {"nan", 0, 0xFFC00000},
      {"-NaN", 0, 0xFFC00000},
      {"+nan", 0, 0x7FC00000},
      {"+NAN(abc_1)", 0, 0x7FC00000},
      {"NAN()", 0, 0xFFC00000},
      {"NAN(a.b)", 64, 0xFFC00000},
      {"NANX", 64, 0xFFC00000},
      {"INFX", 64, 0x7F800000},
      {"-INFINITYX", 64, 0xFF800000},
      {"INFIN", 64, 0x00000000},
      {"IN", 64, 0x00000000},
      // outside the grammar after a valid scan
      {"1+2.5", 64, 0x00000000},
      {"1E5+3", 64, 0x00000000},
      {"1E5.3", 64, 0x00000000},
      // scanning errors: the item is unchanged
      {"+", 59, o},
      {".", 59, o},
      {"1.5E+", 59, o},
      {"1.5-", 59, o},
      {"1..2", 59, o},
      {"1E2E3", 59, o},
      {"+-1", 59, o},
      {"E5", 59, o},
      {"-.e5", 59, o},
      {"1.5x", 59, o},
      {"1I", 59, o},
      {"1.5;", 59, o},
      {"1.5\r", 59, o},
      {"*5", 59, o},
      {"(1.0,2.0)", 59, o},
      {"abc", 59, o},
      // logical and character values
      {"T", 59, o},
      {"f", 59, o},
      {".TRUE.", 64, 0x00000000},
      {"'1.5'", 64, o},
      {"\"1.5\"", 64, o},
  };
  // Each case reads a single real item that starts at the old value.
  for (const Case& c : cases) {
    float v = kOldReal;
    EXPECT_EQ(readMemory(c.text, {FreeItem::real(&v)}), c.status) << c.text;
    EXPECT_EQ(bits(v), c.expected) << c.text;
  }
}

TEST(FreeFormatCharacter, Values) {
  struct Case {
    std::string text;
    int status;
    std::string expected;  // the first characters of the 512-character item; blanks follow
  };
  const std::string old = "old name";
  // An unquoted value ends at a blank, a comma or a NUL, but a slash, a backslash, a star after
  // letters and a CR are data. A lone "/" is itself the value and does not end the statement. A
  // null ("  ,x", "3*") leaves the old text; an empty record gives -1 and an unclosed quote gives
  // 59. After a closing quote, "'ab'cd" keeps only ab.
  const Case cases[] = {
      {"my file.fos", 0, "my"},
      {"data/run1.fos", 0, "data/run1.fos"},  // a slash is part of a character value
      {"/home/me/x.fos", 0, "/home/me/x.fos"},
      {"sub/a b", 0, "sub/a"},
      {"out/,x", 0, "out/"},
      {"C:\\data\\run1.fos", 0, "C:\\data\\run1.fos"},
      {"'my file.fos'", 0, "my file.fos"},
      {"\"data/run 1.fos\"", 0, "data/run 1.fos"},
      {"'it''s'", 0, "it's"},
      {"'say \"hi\"'", 0, "say \"hi\""},
      {"''", 0, ""},
      {"2*run.fos", 0, "run.fos"},
      {"2*'a b'", 0, "a b"},
      {"ab*2", 0, "ab*2"},
      {"(x).fos;1", 0, "(x).fos;1"},
      {"a\rb c", 0, "a\rb"},
      {std::string("a\0b", 3), 0, "a"},
      {"  ,x", 0, old},
      {"/", 0, "/"},
      {"2*/x", 0, "/x"},
      {"2*/", 0, "/"},
      {"3*", 0, old},
      {"12*", 0, old},
      {"", -1, old},
      {"'open", 59, old},
      {"'ab'cd", 0, "ab"},
  };
  for (const Case& c : cases) {
    // The item holds "old name" padded to 512, so a case that leaves it alone expects old.
    std::string item = old + std::string(512 - old.size(), ' ');
    EXPECT_EQ(readMemory(c.text, {FreeItem::character(item.data(), 512)}), c.status) << c.text;
    EXPECT_EQ(item, c.expected + std::string(512 - c.expected.size(), ' ')) << c.text;
  }
}

TEST(FreeFormatCharacter, LengthLimits) {
  std::string item(512, 'x');
  const std::string long600(600, 'a');
  // A value longer than the item is cut to the item's length, here the first 512 of 600
  // characters, with status 0.
  EXPECT_EQ(readMemory(long600, {FreeItem::character(item.data(), 512)}), 0);
  EXPECT_EQ(item, long600.substr(0, 512));
  // Values of 2049 characters, quoted or not, are still accepted and cut to the item.
  for (const std::string& text : {std::string(2049, 'b'), quotedRun(2049, 'b')}) {
    EXPECT_EQ(readMemory(text, {FreeItem::character(item.data(), 512)}), 0);
    EXPECT_EQ(item, std::string(512, 'b'));
  }
  // From 2050 characters on the read gives 59 and leaves the item as it was; the expected "b" text
  // depends on the loop above having run first.
  for (const std::string& text : {std::string(2050, 'c'), std::string(3000, 'c'), quotedRun(2050, 'c')}) {
    EXPECT_EQ(readMemory(text, {FreeItem::character(item.data(), 512)}), 59) << text.size();
    EXPECT_EQ(item, std::string(512, 'b'));
  }
  char small[4];
  // Only the first value goes to the single item: "abcdefgh" is cut to "abcd" and the quoted value
  // after it is not read.
  EXPECT_EQ(readMemory("abcdefgh 'x'", {FreeItem::character(small, 4)}), 0);
  EXPECT_EQ(std::string(small, 4), "abcd");
}

// The first flag returns syntax errors as a status and the second returns end-of-file; a
// conversion error is reported even with both clear. The process exits with the status as its
// code, except that end-of-file reports 24. Memory reads are named as unit -5 with the file
// "Internal List-Directed Read".
TEST(FreeFormatStatus, FlagsChooseBetweenStatusAndReport) {
  std::int32_t v = kOldInt;
  const FreeItem items[] = {FreeItem::integer(&v)};
  EXPECT_EQ(readFreeFromMemory("5", items, false, false), 0);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(readFreeFromMemory("x", items, true, false), 59);
  EXPECT_EQ(readFreeFromMemory(" ", items, false, true), -1);
  EXPECT_EXIT(readFreeFromMemory("x", items, false, true), testing::ExitedWithCode(59),
              "severe \\(59\\): list-directed I/O syntax error, unit -5, file Internal List-Directed Read");
  EXPECT_EXIT(readFreeFromMemory(" ", items, true, false), testing::ExitedWithCode(24),
              "severe \\(24\\): end-of-file during read, unit -5, file Internal List-Directed Read");
  EXPECT_EXIT(readFreeFromMemory("1e39", items, false, false), testing::ExitedWithCode(64),
              "severe \\(64\\): input conversion error, unit -5, file Internal List-Directed Read");
}

TEST(FreeFormatDataLine, NineValuesEndTheRunWithEndOfFileOnInternalChannel) {
  DataLine line;
  const std::string text = lineBuffer("1 2 3 1 2 3 4 5 6");
  // The status is dropped because, with both flags clear, running out of values before the seventh
  // real ends the process instead of returning.
  auto nine = [&] {
    readFreeFromMemory(text,
                       std::array{FreeItem::integer(&line.indices[0]), FreeItem::integer(&line.indices[1]),
                                  FreeItem::integer(&line.indices[2]), FreeItem::reals(line.values.data(), 7)},
                       false, false);
  };
  EXPECT_EXIT(nine(), testing::ExitedWithCode(24),
              "severe \\(24\\): end-of-file during read, unit -5, file Internal List-Directed Read");
}

}  // namespace
}  // namespace beamcorr::textio
