// SPDX-License-Identifier: MIT
// scaled_decimal_test.cpp - the one rounding of the output edits
// (textio/numbers/scaled_decimal.h) and the digit writing under it
// (field_digits.h): each constant shortcut over the whole range where it is
// used, the lanes against the exact path at their edges, and the two forms
// of a result writing the same digits.
#include "textio/numbers/scaled_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "textio/numbers/exact_decimal.h"
#include "textio/numbers/field_digits.h"

namespace {

namespace detail = beamcorr::textio::detail;

// The number of decimal digits of 2^b (b >= 0) or of 5^-b (b < 0), exactly.
int powerDigitCount(int b) {
  std::vector<int> digits{1};  // least significant first
  const int factor = b >= 0 ? 2 : 5;
  for (int i = 0; i < (b >= 0 ? b : -b); ++i) {
    int carry = 0;
    for (int& d : digits) {
      const int v = d * factor + carry;
      d = v % 10;
      carry = v / 10;
    }
    if (carry != 0) digits.push_back(carry);
  }
  return static_cast<int>(digits.size());
}

TEST(DigitCount, EstimateHoldsAtBothEndsOfEveryBitWidth) {
  for (int width = 1; width <= 64; ++width) {
    const std::uint64_t low = std::uint64_t{1} << (width - 1);
    const std::uint64_t high = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    const int estimate = detail::digitCountEstimate(width);
    for (const std::uint64_t v : {low, high}) {
      const int digits = static_cast<int>(std::to_string(v).size());
      EXPECT_TRUE(digits == estimate || digits == estimate + 1) << v;
      EXPECT_EQ(detail::digitCount(v), digits) << v;
    }
  }
  EXPECT_EQ(detail::digitCount(0), 1);
  for (int k = 1; k <= 19; ++k) {
    EXPECT_EQ(detail::digitCount(detail::kPowersOfTen[k]), k + 1);
    EXPECT_EQ(detail::digitCount(detail::kPowersOfTen[k] - 1), k);
  }
}

TEST(DecimalOrder, FloorOfLog10TwoForEveryBinaryOrder) {
  for (int b = -149; b <= 127; ++b) {
    const int length = powerDigitCount(b);
    // 2^b has `length` digits; 2^-n = 5^n / 10^n.
    const int expected = b >= 0 ? length - 1 : length - 1 + b;
    EXPECT_EQ(detail::decimalOrderBelow(b), expected) << b;
  }
  for (std::uint32_t field = 1; field <= 254; ++field)
    EXPECT_EQ(detail::binaryOrder(field << 23 | 0x123), int(field) - 127);
  for (int k = 0; k < 23; ++k) EXPECT_EQ(detail::binaryOrder(std::uint32_t{1} << k), k - 149);
}

// The text a writer puts into an empty field of `width` columns.
template <class Write>
std::string writtenBy(Write&& write, std::size_t width = detail::kMaxRoundedDigits) {
  char storage[detail::kFieldSlack + 512];
  detail::Field field = detail::FieldBuffer(storage).field(0, width);
  write(field);
  return std::string(field.written());
}

std::string digitsOf(const detail::ScaledDecimal& r) {
  return writtenBy([&](detail::Field& field) { r.writeDigits(1, field); });
}

// Every case roundScaled answers in a lane gives the exact path's digits; the
// patterns and places sit on the lanes' edges (11 and 12 places, 19 and 20,
// binary exponents -1, -63, -64, -88, -89, 0, 39, 40, results near 2^64,
// negative places).
TEST(RoundScaled, LanesGiveTheExactDigits) {
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t field :
       {0u, 1u, 60u, 61u, 62u, 86u, 87u, 88u, 126u, 127u, 149u, 150u, 151u, 170u, 189u, 190u, 191u, 200u, 254u})
    for (std::uint32_t mantissa : {0u, 1u, 0x400000u, 0x7fffffu, 0x2aaaabu}) patterns.push_back(field << 23 | mantissa);
  std::mt19937 random(20);
  for (int i = 0; i < 3000; ++i) patterns.push_back(random() & 0x7fffffffu);
  for (const std::uint32_t bits : patterns) {
    if ((bits & 0x7f800000u) == 0x7f800000u) continue;
    for (int places = -30; places <= 40; ++places) {
      char buffer[detail::kMaxRoundedDigits];
      char exact[detail::ExactDecimal::kMaxDigits];
      const int count = detail::ExactDecimal(bits).roundedDigits(places, exact);
      const detail::ScaledDecimal r = detail::roundScaled(bits, places, buffer);
      ASSERT_EQ(digitsOf(r), std::string(exact, count)) << std::hex << bits << std::dec << " at " << places;
      ASSERT_EQ(r.count(), count);
    }
  }
}

// The integer and the digit string of one value write the same low digits,
// digits above them and leading digits.
TEST(ScaledDecimal, BothFormsWriteTheSameDigits) {
  for (const std::uint64_t n :
       {0ull, 7ull, 10ull, 12345ull, 99999999ull, 100000000ull, 1234567890123ull, 18446744073709551615ull}) {
    const std::string text = std::to_string(n);
    const auto asInteger = detail::ScaledDecimal::ofInteger(n);
    const auto asDigits = detail::ScaledDecimal::ofDigits(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(asInteger.count(), asDigits.count());
    for (int k = 0; k <= 25; ++k) {
      const auto digits = [k](const detail::ScaledDecimal& r) {
        return writtenBy([&](detail::Field& field) { r.writeDigits(k, field); });
      };
      EXPECT_EQ(digits(asInteger), digits(asDigits)) << n << " digits " << k;
      if (k == 0) continue;
      const auto leading = [k](const detail::ScaledDecimal& r) {
        return writtenBy([&](detail::Field& field) { r.writeLeading(k, field); });
      };
      EXPECT_EQ(leading(asInteger), leading(asDigits)) << n << " leading " << k;
    }
  }
}

TEST(FieldDigits, CountDigitsWithLeadingZeros) {
  const struct {
    std::uint64_t value;
    int count;
    const char* text;
  } cases[] = {
      {0, 1, "0"},
      {0, 5, "00000"},
      {7, 3, "007"},
      {123456789, 9, "123456789"},
      {123456789, 12, "000123456789"},
      {1, 19, "0000000000000000001"},
      {18446744073709551615ull, 20, "18446744073709551615"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(writtenBy([&](detail::Field& field) { field.digits(c.value, c.count); }), c.text);
}

// Every value below 10^8 through the word of eight digits: the lane
// arithmetic and its two divisions by multiplication over their whole range.
TEST(EightDigits, EveryValueBelowTenToTheEighth) {
  char expected[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};  // v, counted up in decimal beside it
  for (std::uint32_t v = 0; v < 100000000; ++v) {
    const std::uint64_t word = detail::eightDigits(v);
    if (std::memcmp(&word, expected, 8) != 0) FAIL() << v;
    for (int k = 7; k >= 0 && ++expected[k] > '9'; --k) expected[k] = '0';
  }
}

// The writers of a field stay inside it and the buffer's room in front of it.
TEST(FieldWriters, WriteNothingBeyondTheirRoom) {
  constexpr std::size_t kGuard = 24;
  const auto check = [&](std::size_t width, auto&& write, const std::string& expected) {
    char storage[kGuard + detail::kFieldSlack + 64 + kGuard];
    std::memset(storage, '#', sizeof storage);
    const detail::FieldBuffer buffer(std::span(storage + kGuard, detail::kFieldSlack + width));
    detail::Field field = buffer.field(0, width);
    write(field);
    EXPECT_EQ(field.written(), expected);
    for (std::size_t k = 0; k < kGuard; ++k) EXPECT_EQ(storage[k], '#') << expected;
    for (std::size_t k = kGuard + detail::kFieldSlack + width; k < sizeof storage; ++k)
      EXPECT_EQ(storage[k], '#') << expected;
  };
  for (const std::uint64_t v : {0ull, 5ull, 12345678ull, 123456789ull, 18446744073709551615ull}) {
    for (int count = detail::digitCount(v); count <= 24; ++count) {
      const std::string text =
          std::string(static_cast<std::size_t>(count) - std::to_string(v).size(), '0') + std::to_string(v);
      check(
          static_cast<std::size_t>(count), [&](detail::Field& f) { f.digits(v, count); }, text);
      check(
          static_cast<std::size_t>(count) + 1, [&](detail::Field& f) { f.digits(v, count), f.point(1); },
          text.substr(0, 1) + "." + text.substr(1));
    }
  }
  for (std::size_t width = 0; width <= 40; ++width)
    check(
        width, [](detail::Field& f) { f.blanks(); }, std::string(width, ' '));
}

}  // namespace
