// SPDX-License-Identifier: MIT
// The single field edits and whole output records, case by case.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"

namespace {

using namespace beamcorr::textio;
using beamcorr::textio::detail::formatFixed;
using beamcorr::textio::detail::formatGeneral;
using beamcorr::textio::detail::formatInteger;
using beamcorr::textio::detail::formatRecord;
using beamcorr::textio::detail::parseIntegerField;
using beamcorr::textio::detail::recordLength;

// Builds a float from its bit pattern, so a case can name a subnormal or a negative pattern
// exactly where a decimal literal would go through rounding.
float fromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Each helper fills the field with '?' first, so any column the edit leaves unwritten shows up as
// '?' in the comparison; the result is exactly w characters.
std::string integerField(std::int32_t v, int w) {
  std::string s(static_cast<std::size_t>(w), '?');
  formatInteger(v, w, s.data());
  return s;
}
std::string fixedField(float v, int w, int d) {
  std::string s(static_cast<std::size_t>(w), '?');
  formatFixed(v, w, d, s.data());
  return s;
}
// Fixes the edit at G14.6, width 14 and 6 digits.
std::string general14(float v) {
  std::string s(14, '?');
  formatGeneral(v, 14, 6, s.data());
  return s;
}

// A value that needs more columns than w gives w asterisks and is never cut: -12345 needs six
// columns for I5, and -2147483647 needs eleven for I10. The smallest int32 fits only at width 11.
TEST(IntegerOutput, RightJustifiedOrAsterisks) {
  const struct {
    std::int32_t value;
    int width;
    const char* text;
  } cases[] = {
      {1, 5, "    1"},
      {-1, 5, "   -1"},
      {0, 5, "    0"},
      {99999, 5, "99999"},
      {-9999, 5, "-9999"},
      {-12345, 5, "*****"},
      {100000, 5, "*****"},
      {2147483647, 10, "2147483647"},
      {-2147483647, 10, "**********"},
      {std::numeric_limits<std::int32_t>::min(), 10, "**********"},
      {-999999999, 10, "-999999999"},
      {std::numeric_limits<std::int32_t>::min(), 11, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(integerField(c.value, c.width), c.text) << c.value << " I" << c.width;
}

// One real edit case: the value, the width w and the digit count d of Fw.d or Gw.d, and the
// expected text of exactly w columns.
struct RealCase {
  float value;
  int width;
  int digits;
  const char* text;
};

// Rounding works on the exact binary value, not on a shorter decimal form. 0.748046875 is below
// 0.75, so F5.1 gives 0.7. 1.03125 is an exact tie at four places and goes to the even 1.0312,
// while 1.09375 goes up to 1.0938. At 30 places 0.1f shows every digit of its exact value. With d
// 0 the point is still written, and 2.5 and 3.5 both round to the even integer.
TEST(FixedOutput, RoundsTheExactValueHalfwayToEven) {
  const RealCase cases[] = {
      {0.5f, 15, 4, "         0.5000"},
      {1.03125f, 8, 4, "  1.0312"},  // exactly halfway: to the even digit
      {1.09375f, 8, 4, "  1.0938"},
      {-1.03125f, 8, 4, " -1.0312"},
      {0.748046875f, 5, 1, "  0.7"},  // not 0.8 by way of 0.75
      {0.1f, 15, 4, "         0.1000"},
      {2.5f, 8, 0, "      2."},
      {3.5f, 8, 0, "      4."},
      {0.5f, 8, 0, "      0."},
      {999.99994f, 8, 4, "999.9999"},
      {-1234567.75f, 15, 4, "  -1234567.7500"},
      {1234.56789f, 12, 4, "   1234.5679"},
      {9.99999f, 8, 4, " 10.0000"},
      {0.1f, 40, 30, "        0.100000001490116119384765625000"},
      {fromBits(0x7f7fffff), 50, 4, "      340282346638528859811704183484516925440.0000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixedField(c.value, c.width, c.digits), c.text) << c.value << " F" << c.width << "." << c.digits;
}

// Negative zero prints with no sign. -0.00001 rounds to zero but keeps its minus. Subnormal
// patterns of either sign are edited as plain zero, even at 50 places, while the smallest normal
// keeps its sign.
TEST(FixedOutput, SignOfZeroSmallAndSubnormalValues) {
  const RealCase cases[] = {
      {0.0f, 15, 4, "         0.0000"},
      {-0.0f, 15, 4, "         0.0000"},
      {-0.00001f, 15, 4, "        -0.0000"},
      {fromBits(0x80011543), 15, 4, "         0.0000"},  // -1.0E-40, subnormal: no sign
      {fromBits(0x00000001), 15, 4, "         0.0000"},
      {fromBits(0x807fffff), 60, 50, "        0.00000000000000000000000000000000000000000000000000"},
      {fromBits(0x80800000), 15, 4, "        -0.0000"},  // -1.1754944E-38, the smallest normal
  };
  // A failure prints the bit pattern, because -0.0 and tiny subnormals are hard to tell apart in
  // decimal output.
  for (const auto& c : cases)
    EXPECT_EQ(fixedField(c.value, c.width, c.digits), c.text) << std::bit_cast<std::uint32_t>(c.value);
}

// 1000.0000 and -100.0000 each need nine columns, so F8.4 gives asterisks, while -99.99994 rounds
// to -99.9999, exactly eight. The leading zero is never dropped to make room: 0.5 in F5.4 is
// 0.5000, six columns, so the field is asterisks.
TEST(FixedOutput, TooWideGivesAsterisks) {
  const RealCase cases[] = {
      {1000.0f, 8, 4, "********"},
      {-100.0f, 8, 4, "********"},
      {-99.99994f, 8, 4, "-99.9999"},
      {-1234567.75f, 12, 4, "************"},
      {9999999.0f, 12, 4, "9999999.0000"},
      {1.0e10f, 15, 4, "***************"},
      {fromBits(0x7f7fffff), 15, 4, "***************"},
      {0.5f, 5, 4, "*****"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixedField(c.value, c.width, c.digits), c.text) << c.value;
}

// Special values ignore d. NaN never has a sign. Infinity needs w of 8 or more and -Infinity needs
// 9 or more; below that they shorten to Inf and -Inf. A width too small even for those gives
// asterisks.
TEST(SpecialValues, NaNAndInfinitiesInEveryWidth) {
  const RealCase cases[] = {
      {kNaN, 8, 4, "     NaN"},  {-kNaN, 12, 4, "         NaN"},   {kNaN, 3, 1, "NaN"},        {kNaN, 2, 0, "**"},
      {kInf, 8, 4, "Infinity"},  {kInf, 7, 4, "    Inf"},          {kInf, 3, 0, "Inf"},        {kInf, 2, 0, "**"},
      {-kInf, 8, 4, "    -Inf"}, {-kInf, 12, 4, "   -Infinity"},   {-kInf, 9, 4, "-Infinity"}, {-kInf, 4, 0, "-Inf"},
      {-kInf, 3, 0, "***"},      {kInf, 15, 4, "       Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixedField(c.value, c.width, c.digits), c.text) << c.value << " " << c.width;
  EXPECT_EQ(general14(kNaN), "           NaN");
  EXPECT_EQ(general14(kInf), "      Infinity");
  EXPECT_EQ(general14(-kInf), "     -Infinity");
}

// The decade is chosen after rounding. 0.99999994 rounds to 1.00000 and is written with five
// places. 999999.4 stays fixed as 999999., but 999999.5 rounds to 10^6 and takes the exponent
// form. Ties go to even in both branches: 12345675 gives 1.234568E+07 and 12345665 gives
// 1.234566E+07, 123.0625 gives 123.062 and 123.1875 gives 123.188. Zero of either sign is the
// unsigned 0.00000, and subnormals keep their own digits in the exponent form.
TEST(GeneralOutput, DecadeChoiceAndBothBranches) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, "  0.500000    "},
      {-0.5f, " -0.500000    "},
      {123.456f, "   123.456    "},
      {2.5f, "   2.50000    "},
      {1.0f, "  1.000000    "},
      {10.0f, "  10.00000    "},
      {100.0f, "  100.0000    "},
      {100000.0f, "  100000.0    "},
      {0.99999994f, "   1.00000    "},
      {0.1f, "  1.000000E-01"},
      {0.10000010f, "  0.100000    "},
      {0.09999996f, "  0.100000    "},
      {0.0999999f, "  9.999990E-02"},
      {9.999999f, "   10.0000    "},
      {99999.99f, "   100000.    "},
      {999999.4f, "   999999.    "},
      {999999.5f, "  9.999995E+05"},
      {1000000.0f, "  1.000000E+06"},
      {-1000000.0f, " -1.000000E+06"},
      {0.01f, "  1.000000E-02"},
      {-1.0e-10f, " -1.000000E-10"},
      {fromBits(0x7f7fffff), "  3.402823E+38"},
      {0.0f, "   0.00000    "},
      {-0.0f, "   0.00000    "},
      {1234.5f, "   1234.50    "},
      {1.5f, "   1.50000    "},
      {0.75f, "  0.750000    "},
      {12345678.0f, "  1.234568E+07"},
      {12345675.0f, "  1.234568E+07"},
      {12345665.0f, "  1.234566E+07"},
      {123.0625f, "   123.062    "},
      {123.1875f, "   123.188    "},
      {fromBits(0x00000001), "  1.401298E-45"},
      {fromBits(0x80000001), " -1.401298E-45"},
      {fromBits(0x80800000), " -1.175494E-38"},
  };
  for (const auto& c : cases) EXPECT_EQ(general14(c.value), c.text) << c.value;
}

// With few digits the rounding reaches the integer part: the decade moves up,
// or to the exponent branch when it would pass 10^d.
TEST(GeneralOutput, FewDigitsRoundIntoTheIntegerPart) {
  // 0.996 at d 2 rounds to 1.0 and is written with one place, not as 0.99 or 1.00. 9.96 at d 1
  // rounds to 10, which reaches 10^1, so it becomes 1.0E+01. 0.994 stays 0.99.
  const RealCase cases[] = {
      {0.996f, 10, 2, "   1.0    "}, {0.9996f, 10, 3, "  1.00    "}, {99.96f, 9, 3, " 100.    "},
      {9.96f, 8, 1, " 1.0E+01"},     {0.994f, 10, 2, "  0.99    "},
  };
  for (const auto& c : cases) {
    std::string field(static_cast<std::size_t>(c.width), '?');
    formatGeneral(c.value, c.width, c.digits, field.data());
    EXPECT_EQ(field, c.text) << c.value << " G" << c.width << "." << c.digits;
  }
}

// The G text checks out to 300 columns: 85 blanks, then "1.", the 104 remaining digits of 5^149,
// 105 zeros and E-45. That makes 209 places after the point.
TEST(RealOutput, LargeDigitCountsAreCutToTheLimits) {
  // 2^-149 = 5^149 * 10^-149, and 5^149 has 105 digits.
  const std::string fivePower149 =
      "140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125";
  std::string field(300, '?');
  formatGeneral(fromBits(0x00000001), 300, 1000, field.data());  // d taken as 209
  EXPECT_EQ(field, std::string(85, ' ') + "1." + fivePower149.substr(1) + std::string(105, '0') + "E-45");
  // 255 places plus "0." make 257 columns, which leaves 43 blanks. Only the first 83 columns are
  // checked, up to the first nonzero digit at place 38.
  formatFixed(fromBits(0x00800000), 300, 1000, field.data());  // 2^-126 with d taken as 255
  EXPECT_EQ(field.substr(0, 83), std::string(43, ' ') + "0." + std::string(37, '0') + "1");
}

#if defined(__SSE__)
// Sets the flush-to-zero and denormals-are-zero bits in MXCSR for the four edits only. The saved
// word is restored before the checks run, so the mode covers nothing else in the test binary. A
// subnormal input must still give its own digits, and its sign where a normal value would keep
// one.
TEST(RealOutput, SubnormalsKeepTheirDigitsUnderFlushToZeroAndDenormalsAreZero) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040);
  const std::string g1 = general14(fromBits(0x00000001));
  const std::string g2 = general14(fromBits(0x807fffff));
  const std::string f1 = fixedField(fromBits(0x80011543), 15, 4);
  const std::string f2 = fixedField(fromBits(0x80800000), 15, 4);
  _mm_setcsr(saved);
  EXPECT_EQ(g1, "  1.401298E-45");
  EXPECT_EQ(g2, " -1.175494E-38");
  EXPECT_EQ(f1, "         0.0000");
  EXPECT_EQ(f2, "        -0.0000");
}
#endif

// The ten items of one row: three integer indices and seven reals.
struct RowValues {
  std::int32_t indices[3];
  float values[7];
};

// Builds the row twice. One path is the generic record path from OutputItems, sized by
// recordLength; the other is formatReflectionRow from the raw arrays into 108 columns. The two
// texts must match, so every row case checks both paths.
std::string row(const RowValues& r) {
  std::vector<OutputItem> items;
  for (const std::int32_t i : r.indices) items.push_back(OutputItem::of(i));
  for (const float v : r.values) items.push_back(OutputItem::of(v));
  std::string text(recordLength(formats::kRow, items), '?');
  formatRecord(formats::kRow, items, text.data());
  // The row as the run writes it, from its values: the same record.
  std::string typed(108, '?');
  beamcorr::textio::detail::formatReflectionRow(r.indices, r.values, typed.data());
  EXPECT_EQ(typed, text);
  return text;
}

// Layout is three I5, three F15.4, two G14.6, F12.4 and F8.4, which is 15+45+28+12+8 = 108
// columns. The last case makes fields overflow or go special one by one: each field's asterisks or
// text stay inside its own columns.
TEST(RowRecord, TenFieldsIn108Columns) {
  const struct {
    RowValues values;
    const char* text;
  } cases[] = {
      {{{1, -1, 0}, {0, 0, 0, 0, 0, 0, 0}},
       "    1   -1    0         0.0000         0.0000         0.0000   0.00000       0.00000          0.0000  0.0000"},
      {{{0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
       "    0    0    0         0.0000         0.0000         0.0000   0.00000       0.00000          0.0000  0.0000"},
      {{{2, -1, 0}, {12.5f, -3.25f, 100, 1234.5f, 1.5f, 0.25f, 0.125f}},
       "    2   -1    0        12.5000        -3.2500       100.0000   1234.50       1.50000          0.2500  0.1250"},
      {{{10, 20, 30}, {0.1234f, 5.6789f, -7.5f, 12345678, 0.75f, 1234.56789f, 9.99999f}},
       "   10   20   30         0.1234         5.6789        -7.5000  1.234568E+07  0.750000       1234.5679 10.0000"},
      {{{-12345, 100000, 7}, {kNaN, kInf, -kInf, -kInf, kNaN, -1234567.75f, 1234.5f}},
       "*****"
       "*****"
       "    7"
       "            NaN"
       "       Infinity"
       "      -Infinity"
       "     -Infinity"
       "           NaN"
       "************"
       "********"},
  };
  for (const auto& c : cases) {
    const std::string text = row(c.values);
    EXPECT_EQ(text.size(), 108u);
    EXPECT_EQ(text, c.text);
  }
}

// The A edit is as wide as its item. An empty string gives a zero-length record, and nine bytes
// including tab, NUL, CR and 0xff are copied unchanged.
TEST(OtherRecords, CharacterAndCountLists) {
  std::string out(600, '?');
  const OutputItem empty[] = {OutputItem::of(std::string_view{})};
  EXPECT_EQ(recordLength(formats::kA, empty), 0u);
  const std::string bytes("a\tb\0c\r\xff  ", 9);
  const OutputItem text[] = {OutputItem::of(std::string_view(bytes))};
  ASSERT_EQ(recordLength(formats::kA, text), 9u);
  formatRecord(formats::kA, text, out.data());
  EXPECT_EQ(out.substr(0, 9), bytes);
  const OutputItem count[] = {OutputItem::of(std::int32_t{-3})};
  ASSERT_EQ(recordLength(formats::kI10, count), 10u);
  formatRecord(formats::kI10, count, out.data());
  EXPECT_EQ(out.substr(0, 10), "        -3");
}

// Blanks anywhere are skipped: "1 2" is 12 and "- 5" is -5. An empty, all-blank or sign-only field
// is 0. A comma ends the field, so whatever follows it is not read. Accepted fields return 0 and
// store the value. Refused fields return 64 and leave the target at 99: a stray character such as
// tab, CR or NUL, a sign after digits, a second sign, or anything outside int32.
TEST(IntegerInput, BlanksSignsCommasAndRange) {
  const struct {
    const char* field;
    std::int32_t value;
  } accepted[] = {
      {"       123", 123},
      {"  -12     ", -12},
      {"1 2", 12},
      {"          ", 0},
      {"+", 0},
      {"-", 0},
      {"12,34", 12},
      {",5", 0},
      {"0000000012", 12},
      {"2147483647", 2147483647},
      {"- 5", -5},
      {"+ 0 0 7", 7},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"", 0},
      {"12,x", 12},
  };
  for (const auto& c : accepted) {
    std::int32_t value = 99;
    EXPECT_EQ(parseIntegerField(c.field, value), 0) << '"' << c.field << '"';
    EXPECT_EQ(value, c.value) << '"' << c.field << '"';
  }
  const std::string refused[] = {
      "2147483648",           "12a", "1.5", "1-2", "1\t2", "--5", "+-1", "1\r", "-2147483649", std::string("1\0", 2),
      "99999999999999999999", "e5"};
  for (const auto& field : refused) {
    std::int32_t value = 99;
    EXPECT_EQ(parseIntegerField(field, value), 64) << '"' << field << '"';
    EXPECT_EQ(value, 99);
  }
}

}  // namespace
