// SPDX-License-Identifier: MIT
// The reader's one-pass path for short decimals must be invisible: for every
// text it accepts, the general scanning and conversion measure the same
// value and store the same bits; texts it refuses go to the general path.
// Checked on the hard cases by table and on random texts from the alphabet
// of numbers, with flush-to-zero and denormals-are-zero on as in a run.
#include "textio/numbers/short_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "run_mode_fixture.h"
#include "textio/statements/detail/free_format_number.h"

namespace beamcorr::textio {
namespace {

struct Outcome {
  bool taken = false;  // by the one-pass path
  std::size_t length = 0;
  std::uint32_t bits = 0;
};

// What each path makes of the value at the start of rest, for a real (or
// an integer) item. The general path must accept whatever the short one
// takes. Returns whether the short path stored the item.
bool compare(std::string_view rest, bool integerItem) {
  detail::ShortDecimal value;
  if (!detail::scanShortDecimal(rest, value)) return false;
  std::int32_t shortInteger = 0x5a5a5a5a;
  float shortReal = 1234.5f;
  const bool stored = integerItem ? detail::shortInteger(value, shortInteger) : detail::shortReal(value, shortReal);

  const detail::NumberToken token = detail::scanNumber(rest);
  EXPECT_EQ(token.error, 0) << '"' << rest << '"';
  EXPECT_EQ(token.length, value.length) << '"' << rest << '"';
  EXPECT_EQ(token.integerForm, value.integerForm) << '"' << rest << '"';
  EXPECT_TRUE(token.length == rest.size() || rest[token.length] != '*') << '"' << rest << '"';
  if (!stored) {
    EXPECT_EQ(shortInteger, 0x5a5a5a5a);
    EXPECT_EQ(shortReal, 1234.5f);
    return false;
  }
  const std::string_view text = rest.substr(0, token.length);
  if (integerItem) {
    std::int32_t general = 0;
    EXPECT_EQ(detail::convertInteger(text, token, general), 0) << '"' << rest << '"';
    EXPECT_EQ(general, shortInteger) << '"' << rest << '"';
  } else {
    float general = 0;
    EXPECT_EQ(detail::convertReal(text, token, general), 0) << '"' << rest << '"';
    EXPECT_EQ(std::bit_cast<std::uint32_t>(general), std::bit_cast<std::uint32_t>(shortReal)) << '"' << rest << '"';
  }
  return true;
}

// The scan for a text that ends in a space must read exactly as the plain one.
void compareBlankEnded(const std::string& text) {
  const std::string padded = text + ' ';
  detail::ShortDecimal plain{}, blankEnded{};
  const bool taken = detail::scanShortDecimal(padded, plain);
  ASSERT_EQ(detail::scanShortDecimalBlankEnded(padded, blankEnded), taken) << '"' << padded << '"';
  if (!taken) return;
  EXPECT_EQ(blankEnded.length, plain.length) << '"' << padded << '"';
  EXPECT_EQ(blankEnded.significand, plain.significand) << '"' << padded << '"';
  EXPECT_EQ(blankEnded.exponent10, plain.exponent10) << '"' << padded << '"';
  EXPECT_EQ(blankEnded.negative, plain.negative) << '"' << padded << '"';
  EXPECT_EQ(blankEnded.integerForm, plain.integerForm) << '"' << padded << '"';
}

using ShortDecimalInRunMode = RunFloatingPointMode;

TEST_F(ShortDecimalInRunMode, TakesTheCommonFormsOnly) {
  struct Case {
    const char* text;
    bool taken;
    std::size_t length;
  };
  const Case cases[] = {
      {"206.95 149.81", true, 6},
      {"-0.536,", true, 6},
      {"+.5/", true, 3},
      {"5.", true, 2},
      {"007", true, 3},
      {"-0", true, 2},
      {"1.25E-3\t", true, 7},
      {"1d5", true, 3},
      {"2Q+07", true, 5},
      {"1234567890123456789", true, 19},
      {"12345678901234567890", false, 0},  // 20 significant digits
      {"0.00000000000000000001234", true, 25},
      {"1.5E", false, 0},
      {"1.5+3", false, 0},
      {"1.5E+", false, 0},
      {"1E123456", false, 0},
      {".", false, 0},
      {"+", false, 0},
      {"-.E1", false, 0},
      {".T", false, 0},
      {"3*1.5", false, 0},
      {"1.5)", false, 0},
      {"1.5*", false, 0},
      {"1.5\r", false, 0},
      {"1.5\n", false, 0},
      {"INF", false, 0},
      {"1..5", false, 0},
      {"--1", false, 0},
      {"1.5x", false, 0},
      {"(1.5)", false, 0},
  };
  for (const Case& c : cases) {
    detail::ShortDecimal value;
    EXPECT_EQ(detail::scanShortDecimal(c.text, value), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(value.length, c.length) << c.text;
    }
    compare(c.text, false);
    compare(c.text, true);
    compareBlankEnded(c.text);
  }
}

TEST_F(ShortDecimalInRunMode, StoresWhatTheGeneralPathStores) {
  const char* const values[] = {
      "0",
      "-0.0",
      "0.0e-5",
      "2147483647",
      "-2147483648",
      "2147483648",
      "-2147483649",
      "16777217",
      "16777219",
      "9007199254740993",
      "1e22",
      "1e-22",
      "1e23",
      "9e-23",
      "3.4028235e38",
      "1.17549435E-38",
      "0.1",
      "0.3",
      "1234567.5",
      "8388609.5",
      "33554433",
      "0.000000000000000000000000000000000000000000001",
  };
  for (const char* v : values) {
    compare(v, false);
    compare(v, true);
  }
}

TEST_F(ShortDecimalInRunMode, RandomTextsAgreeWithTheGeneralPath) {
  std::mt19937_64 random(1212);
  static constexpr char kAlphabet[] = "0123456789012345678901234567890123456789..+-eEdD ,/*";
  std::string text;
  int stored = 0;
  for (int i = 0; i < 400000; ++i) {
    text.clear();
    const std::size_t length = 1 + random() % 24;
    for (std::size_t k = 0; k < length; ++k) text += kAlphabet[random() % (sizeof kAlphabet - 1)];
    stored += compare(text, i % 4 == 0) ? 1 : 0;
    compareBlankEnded(text);
    if (HasFailure()) return;
  }
  for (int i = 0; i < 400000; ++i) {  // well-formed short values with exponents near the fast bounds
    text = std::to_string(random() % (i % 3 == 0 ? 10000000000000000000ull : 1ull << (10 + random() % 45)));
    text.insert(random() % (text.size() + 1), ".");
    text += "E" + std::to_string(static_cast<int>(random() % 61) - 30);
    stored += compare(text, false) ? 1 : 0;
    if (HasFailure()) return;
  }
  EXPECT_GT(stored, 250000);  // most well-formed values take the short path
}

}  // namespace
}  // namespace beamcorr::textio
