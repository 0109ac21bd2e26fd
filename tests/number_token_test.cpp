// SPDX-License-Identifier: MIT
// The scanner of numeric values and the conversion from its token: the
// token's extent, form and errors on the grammar's corners; the two ways of
// scanning (a record that ends in a space, and any record) read every text
// alike; the fast conversion stores exactly what the exact one does; and whole
// statements on the corners give the results recorded from the reader before
// it was built on this scanner.
#include "textio/statements/detail/number_token.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "run_mode_fixture.h"
#include "textio/statements/detail/free_format_number.h"
#include "textio/statements/free_format.h"

namespace beamcorr::textio {
namespace {

using detail::NumberToken;
using Kind = NumberToken::Kind;

// The bounded scan: it reads a token from the start of the text and is given the end of the view
// as its limit, so it works on any text, including one with no trailing blank.
NumberToken scan(std::string_view text) { return detail::scanNumber(text.data(), text.data() + text.size()); }

// The token of the guarded scan, for a text that ends in a space.
NumberToken scanGuarded(std::string_view text) {
  // The callback copies the common token into `token`, and `token` is also passed as the last
  // argument, so the function returns whatever `token` holds once the call is done. The caller
  // must pass a text that ends in a blank; every test here appends one before calling.
  NumberToken token;
  detail::scanNumber<detail::Guard::blankBefore>(
      text.data(), text.data() + text.size(), [&token](const NumberToken& common) { token = common; }, token);
  return token;
}

// Each case gives a text and the token expected from its start: how many characters it covers, the
// error code (0, or 59 in the failing cases), its kind and two flags. Kind and flags are checked
// only when the error is 0.
TEST(NumberScan, ExtentFormAndErrors) {
  struct Case {
    const char* text;
    // For example, "206.95 149.81" gives 6: the token stops at the blank. "e5", "*5" and "," give
    // 0 because no number starts there.
    std::uint32_t length;
    int error;
    Kind kind;
    // Set when the token is taken whole but its characters don't fit the number grammar, e.g.
    // "1+2.5". In RecordedResults below, such texts end the read with 64 and store 0 in the real,
    // as "1 1+2.5 3" does.
    bool malformed;
    // Set when the scan stops at a '*', so the digits before it are a repeat count: "12*3" covers
    // only "12". "1.5*" also sets it, and RecordedResults then shows "1.5*2 3 4" failing with 59.
    bool atAsterisk;
  };
  // Single-letter aliases keep each case on one line of the table.
  constexpr Kind I = Kind::integer, R = Kind::real, S = Kind::special;
  // Worked corners: in "25-1" the '-' starts an exponent, so all 4 characters form an integer-form
  // token. "1.5E+" fails because the sign has no digits, while "1.5E" is accepted. "-Infinity*2 "
  // covers 11 characters, running over the asterisk.
  const Case cases[] = {
      {"206.95 149.81", 6, 0, R, false, false},
      {"-0.536,", 6, 0, R, false, false},
      {"+.5/", 3, 0, R, false, false},
      {"5.)", 2, 0, R, false, false},
      {"007\t", 3, 0, I, false, false},
      {"25-1", 4, 0, I, false, false},  // a sign exponent: integer form, a real
      {"1+5", 3, 0, I, false, false},
      {"1.5E", 4, 0, R, false, false},  // the letter alone stands for exponent 0
      {"1d5 ", 3, 0, R, false, false},
      {"2Q+07", 5, 0, R, false, false},
      {"1+2.5", 5, 0, R, true, false},  // keeps the rules, not the grammar
      {"1E5+3", 5, 0, R, true, false},
      {".+5", 3, 0, R, true, false},
      {"1E.", 3, 0, R, true, false},
      {"1+2+3", 5, 0, I, true, false},
      {"12*3", 2, 0, I, false, true},  // a repeat count
      {"1.5*", 3, 0, R, false, true},
      {"+3*", 2, 0, I, false, true},
      {"+", 1, 59, I, false, false},
      {".", 1, 59, R, false, false},
      {"-.E1", 2, 59, R, false, false},
      {"1.5E+", 5, 59, R, false, false},
      {"1.5-", 4, 59, R, false, false},
      {"--1", 1, 59, I, false, false},
      {"1..2", 2, 59, R, false, false},
      {"1E5E5", 3, 59, R, false, false},
      {"1.5E5.3", 5, 59, R, false, false},
      {"e5", 0, 59, I, false, false},
      {"1.5x", 3, 59, R, false, false},
      {"1.5\r", 3, 59, R, false, false},
      {"1I", 1, 59, I, false, false},
      {"*5", 0, 59, I, false, false},
      {",", 0, 59, I, false, false},
      {"INF,", 3, 0, S, false, false},
      {"-Infinity*2 ", 11, 0, S, false, false},  // a special form runs past an asterisk
      {"nan(a b)c d", 9, 0, S, false, false},    // and its parenthesis past a blank
      {"NaN(x", 5, 0, S, false, false},
  };
  for (const Case& c : cases) {
    const NumberToken token = scan(c.text);
    EXPECT_EQ(token.length, c.length) << c.text;
    EXPECT_EQ(token.error, c.error) << c.text;
    // A failing case checks only extent and code; its kind and flags are left unchecked.
    if (c.error != 0) continue;
    EXPECT_EQ(token.kind, c.kind) << c.text;
    EXPECT_EQ(token.malformed, c.malformed) << c.text;
    EXPECT_EQ(token.atAsterisk, c.atAsterisk) << c.text;
  }
}

// The token holds the value as a significand times ten to exponent10, with the sign kept out. For
// example, "-12.3400" gives 123400 and -4. "1.5E-3" gives 15 and -4: the one fractional digit
// lowers the written exponent by one. "1.0+3" gives 10 and 2.
TEST(NumberScan, SignificandAndExponent) {
  struct Case {
    const char* text;
    // Exactness follows the digit count, not the value. Nineteen digits are exact, but
    // "12345678901234567890" is not, though it lies below 2^64. "0.00000000000000000001234" is not
    // exact either: it has 23 digits after the point, even though only four of them are nonzero.
    bool exact;
    std::uint64_t significand;
    // Huge exponents are clamped. "1e2147483648" gives 1000000000, and "1.5e-99999999999" gives
    // -1000000001, because the fractional digit still subtracts one after the clamp. Leading zeros
    // in the exponent, as in "1e+000…0003", are simply skipped.
    std::int64_t exponent10;
  };
  const Case cases[] = {
      {"-12.3400", true, 123400, -4},
      {"5.", true, 5, 0},
      {"1.5E-3", true, 15, -4},
      {"25-1", true, 25, -1},
      {"1.0+3", true, 10, 2},
      {"999999999999999", true, 999999999999999u, 0},     // 15 digits, the most the inline part takes
      {"9007199254740993.", true, 9007199254740993u, 0},  // 16 digits, above 2^53
      {"0.000000000000001", true, 1u, -15},
      {"0.0000000000000001", true, 1u, -16},
      {"9999999999999999999", true, 9999999999999999999u, 0},  // 19 digits
      {"1.000000000000000000", true, 1000000000000000000u, -18},
      {"12345678901234567890", false, 0, 0},  // 20 digits: the exact conversion reads the text
      {"0.00000000000000000001234", false, 0, -23},
      {"1e2147483648", true, 1, 1000000000},  // the exponent is clamped
      {"1.5e-99999999999", true, 15, -1000000001},
      {"1e+0000000000000000000003", true, 1, 3},
  };
  for (const Case& c : cases) {
    // Each case runs twice. The text as written goes through the bounded scan, and the text with a
    // trailing blank goes through the guarded scan, which needs that blank.
    for (const std::string& text : {std::string(c.text), std::string(c.text) + ' '}) {
      const NumberToken token = text.back() == ' ' ? scanGuarded(text) : scan(text);
      ASSERT_EQ(token.error, 0) << text;
      EXPECT_EQ(token.exact, c.exact) << text;
      // The significand is compared only for exact tokens. The 20-digit case gives 0 as a
      // placeholder that is never checked.
      if (c.exact) {
        EXPECT_EQ(token.significand, c.significand) << text;
      }
      EXPECT_EQ(token.exponent10, c.exponent10) << text;
    }
  }
}

// The guarded scan (no end tests inside a value) must read every text that
// ends in a blank as the bounded one does, whatever stands in it.
TEST(NumberScan, GuardedScanReadsAsTheBoundedOne) {
  // A fixed seed makes any failing text repeat on every run.
  std::mt19937_64 random(2020);
  // The alphabet holds four copies of the digits, so numbers dominate. Next to them are the
  // exponent letters, the separators, tab and CR, the letters of INF and NaN, parentheses and an
  // 'x'. The `sizeof - 1` keeps the terminating NUL out of the draw.
  static constexpr char kAlphabet[] = "0123456789012345678901234567890123456789..+-eEdDqQ ,/*\t\rIiNn()x";
  std::string text;
  for (int i = 0; i < 300000; ++i) {
    text.clear();
    // Every tenth text may be up to 60 characters long, to reach long digit runs; the others are
    // at most 24.
    const std::size_t length = 1 + random() % (i % 10 == 0 ? 60 : 24);
    for (std::size_t k = 0; k < length; ++k) text += kAlphabet[random() % (sizeof kAlphabet - 1)];
    if (text[0] == ' ') continue;  // the reader never scans at a blank
    // The appended blank meets the guarded scan's precondition, and both scans then read the same
    // bytes.
    text += ' ';
    const NumberToken a = scan(text);
    const NumberToken b = scanGuarded(text);
    ASSERT_EQ(a.length, b.length) << '"' << text << '"';
    ASSERT_EQ(a.error, b.error) << '"' << text << '"';
    if (a.error != 0) continue;
    ASSERT_EQ(a.kind, b.kind) << '"' << text << '"';
    ASSERT_EQ(a.atAsterisk, b.atAsterisk) << '"' << text << '"';
    // Special tokens (INF, NaN) have no digit fields to compare, so the rest of the checks apply
    // only to the numeric forms.
    if (a.kind == Kind::special) continue;
    ASSERT_EQ(a.malformed, b.malformed) << '"' << text << '"';
    ASSERT_EQ(a.exact, b.exact) << '"' << text << '"';
    ASSERT_EQ(a.integerEnd, b.integerEnd) << '"' << text << '"';
    ASSERT_EQ(a.mantissaEnd, b.mantissaEnd) << '"' << text << '"';
    ASSERT_EQ(a.exponent10, b.exponent10) << '"' << text << '"';
    if (a.exact) {
      ASSERT_EQ(a.significand, b.significand) << '"' << text << '"';
    }
  }
}

// cappedDigits reads a run of decimal digits into `value`, saturating above the cap. "2147483649"
// and a string of 23 nines both give 2147483649 under kInt32Limit. Leading zeros add nothing: 26
// zeros followed by "12" give 12.
TEST(NumberScan, CappedDigits) {
  struct Case {
    const char* text;
    std::uint64_t cap;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"2147483647", detail::kInt32Limit, 2147483647},
      {"2147483648", detail::kInt32Limit, 2147483648},
      {"2147483649", detail::kInt32Limit, 2147483649},
      {"99999999999999999999999", detail::kInt32Limit, 2147483649},
      {"0000000000000000000000000012", detail::kInt32Limit, 12},
      {"1000000001", detail::kDecimalExponentLimit, 1000000001},
  };
  for (const Case& c : cases) {
    const std::string_view text(c.text);
    std::uint64_t value = 0;
    // The returned pointer must be the end of the text, so every digit is consumed even after the
    // value has saturated.
    EXPECT_EQ(detail::cappedDigits(text.data(), text.data() + text.size(), c.cap, value), text.data() + text.size());
    EXPECT_EQ(value, c.value) << c.text;
  }
}

using NumberConversionInRunMode = RunFloatingPointMode;

// Where the fast stage decides, the exact stage must store the same bits.
TEST_F(NumberConversionInRunMode, FastStageStoresWhatTheExactOneStores) {
  // A fixed seed makes a mismatch repeat. The loop counts how many texts the fast stage decides.
  std::mt19937_64 random(1212);
  std::string text;
  int fast = 0;
  for (int i = 0; i < 400000; ++i) {
    // A third of the values have up to 19 digits. The others lie below 2^k, with k between 10 and
    // 54, which spreads the digit counts.
    text = std::to_string(random() % (i % 3 == 0 ? 10000000000000000000ull : 1ull << (10 + random() % 45)));
    // The point may land before the first digit or after the last, giving forms like ".123" and
    // "123.".
    text.insert(random() % (text.size() + 1), 1, '.');
    // Every second text gets an exponent from E-30 to E30.
    if (i % 2 == 0) text.append(1, 'E').append(std::to_string(static_cast<int>(random() % 61) - 30));
    const NumberToken token = scan(text);
    ASSERT_EQ(token.error, 0) << text;
    float viaFast = 0, viaExact = 0;
    // When convertFast declines, the text is skipped. When it decides, its bits must equal those
    // of the exact stage, compared as bit patterns so that -0 and NaN are told apart.
    if (!detail::convertFast(token, viaFast)) continue;
    ++fast;
    ASSERT_EQ(detail::convertRealExactly(token, text.data(), viaExact), 0) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(viaFast), std::bit_cast<std::uint32_t>(viaExact)) << text;
  }
  // The fast stage must decide more than half of the 400000 texts.
  EXPECT_GT(fast, 200000);  // most of them
  // These are the integer boundaries. Status 0 is required whenever the fast stage decides, so the
  // fast stage must decline the out-of-range texts 2147483648 and -2147483649.
  for (const char* t : {"2147483647", "-2147483648", "2147483648", "-2147483649", "-0", "000000000000000000000042"}) {
    const std::string_view value(t);
    const NumberToken token = scan(value);
    // The two outputs start from different values, so they can't match by chance when a conversion
    // stores nothing.
    std::int32_t viaFast = 1, viaExact = 2;
    const int status = detail::convertIntegerExactly(token, value.data(), viaExact);
    if (detail::convertFast(token, viaFast)) {
      EXPECT_EQ(status, 0) << t;
      EXPECT_EQ(viaFast, viaExact) << t;
    }
  }
}

// One integer, then a run of two reals, read from each text as it stands and
// padded with blanks to 512 columns (as a data line is): the status and the
// items (-7 before the read), as the reader gave them before it was built on
// this scanner.
struct Result {
  // This is the read's return status. Zero means success. -1 appears below when the record ends
  // before every item is filled.
  int status;
  std::int32_t integer;
  // The reals are kept as bit patterns so that -0 and NaN payloads compare exactly.
  std::uint32_t real0;
  std::uint32_t real1;
  // The defaulted comparison checks all four fields.
  bool operator==(const Result&) const = default;
};

Result readCorner(const std::string& record) {
  // Every item starts at -7. The bit pattern of -7.0f is 0xc0e00000, so that value in the tables
  // marks a real the read left untouched.
  Result result{0, -7, std::bit_cast<std::uint32_t>(-7.0f), std::bit_cast<std::uint32_t>(-7.0f)};
  float reals[2] = {-7.0f, -7.0f};
  // One integer item, then one item covering both floats in `reals`.
  const FreeItem items[] = {FreeItem::integer(&result.integer), FreeItem::reals(reals, 2)};
  result.status = readFreeFromMemory(record, items, true, true);
  result.real0 = std::bit_cast<std::uint32_t>(reals[0]);
  result.real1 = std::bit_cast<std::uint32_t>(reals[1]);
  return result;
}

// Lets gtest print a Result in failure messages, with the reals in hex.
void PrintTo(const Result& r, std::ostream* out) {
  *out << "{" << r.status << ", " << r.integer << ", " << std::hex << r.real0 << ", " << r.real1 << std::dec << "}";
}

// Each text is read once as it stands and once padded with blanks to 512 columns. Every row lists
// the same result for both, so the padding never changes a status or a stored value.
TEST(FreeFormatCorners, RecordedResults) {
  struct Case {
    const char* text;
    Result asItStands;
    Result padded;
  };
  // Examples: "2*7 1.5" repeats 7 into the integer and the first real. "2* 1.5" leaves both at -7
  // as null values. "2.9 1 2" stores 2 in the integer item, truncating. "1 1e5.3 3" fails with 64
  // after storing 0. "1 2" returns -1 with the second real untouched.
  const Case cases[] = {
      {"1 2.5 3.5", {0, 1, 0x40200000, 0x40600000}, {0, 1, 0x40200000, 0x40600000}},
      {"-1 -2.5 +3.5", {0, -1, 0xc0200000, 0x40600000}, {0, -1, 0xc0200000, 0x40600000}},
      {"+ 1 2", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"- 1 2", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {". 1 2", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"1 . 2", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 -.5 +.5", {0, 1, 0xbf000000, 0x3f000000}, {0, 1, 0xbf000000, 0x3f000000}},
      {"1 1.5E 2", {0, 1, 0x3fc00000, 0x40000000}, {0, 1, 0x3fc00000, 0x40000000}},
      {"1 1.5E+ 2", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 1.5- 2", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 1+5 2", {0, 1, 0x47c35000, 0x40000000}, {0, 1, 0x47c35000, 0x40000000}},
      {"1+5 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"1 25-1 1", {0, 1, 0x40200000, 0x3f800000}, {0, 1, 0x40200000, 0x3f800000}},
      {"1 1d3 1q-2", {0, 1, 0x447a0000, 0x3c23d70a}, {0, 1, 0x447a0000, 0x3c23d70a}},
      {"1 1D+3 1Q3", {0, 1, 0x447a0000, 0x447a0000}, {0, 1, 0x447a0000, 0x447a0000}},
      {"1 1e3 1E-3", {0, 1, 0x447a0000, 0x3a83126f}, {0, 1, 0x447a0000, 0x3a83126f}},
      {"1 1..2 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 --1 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 +-1 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 1e 3", {0, 1, 0x3f800000, 0x40400000}, {0, 1, 0x3f800000, 0x40400000}},
      {"1 1e5.3 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 1+2.5 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 1E5+3 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 .+5 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 1E. 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 e5 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 .E1 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 INF -inf", {0, 1, 0x7f800000, 0xff800000}, {0, 1, 0x7f800000, 0xff800000}},
      {"1 +Infinity INFINITY", {0, 1, 0x7f800000, 0x7f800000}, {0, 1, 0x7f800000, 0x7f800000}},
      {"1 INFIN infinite", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 INFINITYX Inf(x)", {64, 1, 0x7f800000, 0xc0e00000}, {64, 1, 0x7f800000, 0xc0e00000}},
      {"1 NaN -nan", {0, 1, 0xffc00000, 0xffc00000}, {0, 1, 0xffc00000, 0xffc00000}},
      {"1 +NAN nan(abc_1)", {0, 1, 0x7fc00000, 0xffc00000}, {0, 1, 0x7fc00000, 0xffc00000}},
      {"1 NaN(x y) 3", {64, 1, 0xffc00000, 0xc0e00000}, {64, 1, 0xffc00000, 0xc0e00000}},
      {"1 nan() NAN(a-b)", {64, 1, 0xffc00000, 0xffc00000}, {64, 1, 0xffc00000, 0xffc00000}},
      {"1 N I", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 1I 2", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 1N 2", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"INF 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"3*1.5", {0, 1, 0x3fc00000, 0x3fc00000}, {0, 1, 0x3fc00000, 0x3fc00000}},
      {"2*7 1.5", {0, 7, 0x40e00000, 0x3fc00000}, {0, 7, 0x40e00000, 0x3fc00000}},
      {"2* 1.5", {0, -7, 0xc0e00000, 0x3fc00000}, {0, -7, 0xc0e00000, 0x3fc00000}},
      {"1 2* 3", {0, 1, 0xc0e00000, 0xc0e00000}, {0, 1, 0xc0e00000, 0xc0e00000}},
      {"0*1 1 2", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"0* 1 2", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"2147483647*1 2", {0, 1, 0x3f800000, 0x3f800000}, {0, 1, 0x3f800000, 0x3f800000}},
      {"2147483648*1 2", {64, -7, 0xc0e00000, 0xc0e00000}, {64, -7, 0xc0e00000, 0xc0e00000}},
      {"99999999999999999999*1 2", {64, -7, 0xc0e00000, 0xc0e00000}, {64, -7, 0xc0e00000, 0xc0e00000}},
      {"0000000000000000000003*4", {0, 4, 0x40800000, 0x40800000}, {0, 4, 0x40800000, 0x40800000}},
      {"3*", {0, -7, 0xc0e00000, 0xc0e00000}, {0, -7, 0xc0e00000, 0xc0e00000}},
      {"3*,", {0, -7, 0xc0e00000, 0xc0e00000}, {0, -7, 0xc0e00000, 0xc0e00000}},
      {"3*/", {0, -7, 0xc0e00000, 0xc0e00000}, {0, -7, 0xc0e00000, 0xc0e00000}},
      {"2*,5", {0, -7, 0xc0e00000, 0x40a00000}, {0, -7, 0xc0e00000, 0x40a00000}},
      {"1 2*/", {0, 1, 0xc0e00000, 0xc0e00000}, {0, 1, 0xc0e00000, 0xc0e00000}},
      {"+3*1 2 3", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"1.5*2 3 4", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"2*3*4", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"*5 1 2", {59, -7, 0xc0e00000, 0xc0e00000}, {59, -7, 0xc0e00000, 0xc0e00000}},
      {"1*", {-1, -7, 0xc0e00000, 0xc0e00000}, {-1, -7, 0xc0e00000, 0xc0e00000}},
      {"1,2,3", {0, 1, 0x40000000, 0x40400000}, {0, 1, 0x40000000, 0x40400000}},
      {"1,,3", {0, 1, 0xc0e00000, 0x40400000}, {0, 1, 0xc0e00000, 0x40400000}},
      {",2,3", {0, -7, 0x40000000, 0x40400000}, {0, -7, 0x40000000, 0x40400000}},
      {",,3", {0, -7, 0xc0e00000, 0x40400000}, {0, -7, 0xc0e00000, 0x40400000}},
      {"1 , 2 , 3", {0, 1, 0x40000000, 0x40400000}, {0, 1, 0x40000000, 0x40400000}},
      {"1,/", {0, 1, 0xc0e00000, 0xc0e00000}, {0, 1, 0xc0e00000, 0xc0e00000}},
      {"1 2/", {0, 1, 0x40000000, 0xc0e00000}, {0, 1, 0x40000000, 0xc0e00000}},
      {"/", {0, -7, 0xc0e00000, 0xc0e00000}, {0, -7, 0xc0e00000, 0xc0e00000}},
      {"1/2 3", {0, 1, 0xc0e00000, 0xc0e00000}, {0, 1, 0xc0e00000, 0xc0e00000}},
      {"'1' 2 3", {64, -7, 0xc0e00000, 0xc0e00000}, {64, -7, 0xc0e00000, 0xc0e00000}},
      {"1 '2' 3", {64, 1, 0xc0e00000, 0xc0e00000}, {64, 1, 0xc0e00000, 0xc0e00000}},
      {"1 \"2\" 3", {64, 1, 0xc0e00000, 0xc0e00000}, {64, 1, 0xc0e00000, 0xc0e00000}},
      {"1 T 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 .T 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 .F 3", {64, 1, 0x00000000, 0xc0e00000}, {64, 1, 0x00000000, 0xc0e00000}},
      {"1 t 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 (1,2) 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 ) 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 2)", {59, 1, 0x40000000, 0xc0e00000}, {59, 1, 0x40000000, 0xc0e00000}},
      {"1\t2\t3", {0, 1, 0x40000000, 0x40400000}, {0, 1, 0x40000000, 0x40400000}},
      {"1 2\t3", {0, 1, 0x40000000, 0x40400000}, {0, 1, 0x40000000, 0x40400000}},
      {"1\t 2 3", {0, 1, 0x40000000, 0x40400000}, {0, 1, 0x40000000, 0x40400000}},
      {"1 2.5 3", {0, 1, 0x40200000, 0x40400000}, {0, 1, 0x40200000, 0x40400000}},
      {"1 2.5 3", {0, 1, 0x40200000, 0x40400000}, {0, 1, 0x40200000, 0x40400000}},
      {"1 12345678901234567890 3", {0, 1, 0x5f2b54aa, 0x40400000}, {0, 1, 0x5f2b54aa, 0x40400000}},
      {"12345678901234567890 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"0000000000000000000012 1 2", {0, 12, 0x3f800000, 0x40000000}, {0, 12, 0x3f800000, 0x40000000}},
      {"1 1234567890123456789 3", {0, 1, 0x5d891088, 0x40400000}, {0, 1, 0x5d891088, 0x40400000}},
      {"1 0.00000000000000000000000000000000001 3", {0, 1, 0x0554ad2e, 0x40400000}, {0, 1, 0x0554ad2e, 0x40400000}},
      {"1 100000000000000000000000000000000000000000 3",
       {64, 1, 0x7f800000, 0xc0e00000},
       {64, 1, 0x7f800000, 0xc0e00000}},
      {"1 16777217 16777219", {0, 1, 0x4b800000, 0x4b800002}, {0, 1, 0x4b800000, 0x4b800002}},
      {"1 8388609.5 0.1", {0, 1, 0x4b000002, 0x3dcccccd}, {0, 1, 0x4b000002, 0x3dcccccd}},
      {"1 3.4028235E38 3.40282357E38", {64, 1, 0x7f7fffff, 0x7f800000}, {64, 1, 0x7f7fffff, 0x7f800000}},
      {"1 3.4028235677973366E38 3.40282356779733661637539395458142568448E38",
       {64, 1, 0x7f7fffff, 0x7f800000},
       {64, 1, 0x7f7fffff, 0x7f800000}},
      {"1 1.4E-45 7.006492321624085e-46", {0, 1, 0x00000001, 0x00000000}, {0, 1, 0x00000001, 0x00000000}},
      {"1 7.0064923216240862E-46 1e-46", {0, 1, 0x00000001, 0x00000000}, {0, 1, 0x00000001, 0x00000000}},
      {"1 1e39 -1e39", {64, 1, 0x7f800000, 0xc0e00000}, {64, 1, 0x7f800000, 0xc0e00000}},
      {"1 1e2147483648 1e-2147483648", {64, 1, 0x7f800000, 0xc0e00000}, {64, 1, 0x7f800000, 0xc0e00000}},
      {"1 1.5e+0000000000000000000003 2", {0, 1, 0x44bb8000, 0x40000000}, {0, 1, 0x44bb8000, 0x40000000}},
      {"1 1.17549435E-38 1.1754942E-38", {0, 1, 0x00800000, 0x007fffff}, {0, 1, 0x00800000, 0x007fffff}},
      {"2147483647 1 2", {0, 2147483647, 0x3f800000, 0x40000000}, {0, 2147483647, 0x3f800000, 0x40000000}},
      {"-2147483648 1 2", {0, -2147483648, 0x3f800000, 0x40000000}, {0, -2147483648, 0x3f800000, 0x40000000}},
      {"2147483648 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"-2147483649 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"2.9 1 2", {0, 2, 0x3f800000, 0x40000000}, {0, 2, 0x3f800000, 0x40000000}},
      {"-2.9 1 2", {0, -2, 0x3f800000, 0x40000000}, {0, -2, 0x3f800000, 0x40000000}},
      {"1E1 1 2", {0, 10, 0x3f800000, 0x40000000}, {0, 10, 0x3f800000, 0x40000000}},
      {"2147483647.9 1 2", {0, 2147483647, 0x3f800000, 0x40000000}, {0, 2147483647, 0x3f800000, 0x40000000}},
      {"-2147483648.9 1 2", {0, -2147483648, 0x3f800000, 0x40000000}, {0, -2147483648, 0x3f800000, 0x40000000}},
      {"2147483648.0 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"-2147483649.0 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"1e10 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"INF 1 2", {64, 0, 0xc0e00000, 0xc0e00000}, {64, 0, 0xc0e00000, 0xc0e00000}},
      {"-0 -0 -0.0", {0, 0, 0x80000000, 0x80000000}, {0, 0, 0x80000000, 0x80000000}},
      {"0 0.0 .0", {0, 0, 0x00000000, 0x00000000}, {0, 0, 0x00000000, 0x00000000}},
      {"00000 000.000 -0e5", {0, 0, 0x00000000, 0x80000000}, {0, 0, 0x00000000, 0x80000000}},
      {"1 2 3 4 5", {0, 1, 0x40000000, 0x40400000}, {0, 1, 0x40000000, 0x40400000}},
      {"1 2", {-1, 1, 0x40000000, 0xc0e00000}, {-1, 1, 0x40000000, 0xc0e00000}},
      {"1", {-1, 1, 0xc0e00000, 0xc0e00000}, {-1, 1, 0xc0e00000, 0xc0e00000}},
      {"1 2.5\r 3", {59, 1, 0xc0e00000, 0xc0e00000}, {59, 1, 0xc0e00000, 0xc0e00000}},
      {"1 2.5 3\r", {59, 1, 0x40200000, 0xc0e00000}, {59, 1, 0x40200000, 0xc0e00000}},
  };
  for (const Case& c : cases) {
    std::string padded(c.text);
    // The padding is the same as that of a data line in a 512-column buffer.
    padded.resize(512, ' ');
    EXPECT_EQ(readCorner(c.text), c.asItStands) << '"' << c.text << '"';
    EXPECT_EQ(readCorner(padded), c.padded) << '"' << c.text << "\" padded";
  }
}

// Digit strings of 800 to 900 characters check that the exact conversion rounds correctly however
// far the deciding digit lies.
TEST(FreeFormatCorners, LongDigitStrings) {
  const std::string ones(810, '1'), nines(900, '9'), zeros(800, '0');
  struct Case {
    std::string text;
    Result result;
  };
  // 1.000000059604644775390625 is exactly 1 + 2^-24, halfway between 1.0f and the next float. A
  // trailing 1 after 60 zeros tips it up to 0x3f800001, while the bare halfway value rounds to
  // even, 0x3f800000.
  const Case cases[] = {
      {"1 " + ones + "e-800 2", {0, 1, 0x4e84746c, 0x40000000}},
      {"1 0." + std::string(40, '0') + "1" + nines + " 2", {0, 1, 0x000037c0, 0x40000000}},
      {"1 3.40282356779733661637539395458142568448" + zeros + "1E38 2", {64, 1, 0x7f800000, 0xc0e00000}},
      {"1 1.000000059604644775390625" + std::string(60, '0') + "1 1.000000059604644775390625",  // halfway
       {0, 1, 0x3f800001, 0x3f800000}},
      {"1 0.1" + std::string(790, '0') + "1 2", {0, 1, 0x3dcccccd, 0x40000000}},
  };
  // A failure prints only the first 60 characters of the long text.
  for (const Case& c : cases) EXPECT_EQ(readCorner(c.text), c.result) << c.text.substr(0, 60);
}

}  // namespace
}  // namespace beamcorr::textio
