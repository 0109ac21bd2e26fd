// SPDX-License-Identifier: MIT
// The sweep of the reader over every 32-bit pattern: decimal text read back
// into a real item by the free-format reader, as the run reads its data lines.
//
// For every finite binary32 value x, its correctly rounded nine-digit form
// ("-d.ddddddddE+xx", from sweep_reference.h) must read back as x, bit for
// bit (zeros with their sign). For every pattern on a stride of 31, both
// signs, the exact decimal value of the point halfway between x and the next
// value up must read as whichever of the two has the even significand, and
// the same digits one unit higher or lower in the last place as the upper or
// the lower value.
//
// RoundTripSweep.DISABLED_AllPatterns is the whole sweep (label exhaustive
// with BEAMCORR_EXHAUSTIVE=ON); BEAMCORR_SWEEP_FIRST and BEAMCORR_SWEEP_LAST
// limit it to a range (pattern_sweep.h). The same checks run in CI on a
// stride of all patterns and around the ends of the binary32 range.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "pattern_sweep.h"
#include "sweep_reference.h"
#include "textio/statements/free_format.h"

namespace {

using pattern_sweep::Tally;

constexpr std::uint32_t kHalfwayStride = 31;
constexpr std::uint32_t kLargestFinite = 0x7f7fffffu;

std::string hex(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", bits);
  return text;
}

// Reads text as the one real of a free-format read from memory; the status and value.
int readReal(std::string_view text, float& value) {
  const beamcorr::textio::FreeItem item = beamcorr::textio::FreeItem::real(&value);
  return beamcorr::textio::readFreeFromMemory(text, std::span(&item, 1), true, true);
}

void expectRead(std::uint32_t bits, std::string_view text, std::uint32_t expected, Tally& tally) {
  float value = 0;
  const int status = readReal(text, value);
  const auto got = std::bit_cast<std::uint32_t>(value);
  if (status != 0 || got != expected)
    tally.mismatch(bits, std::string(text), hex(expected), status != 0 ? "status " + std::to_string(status) : hex(got));
  ++tally.checked;
}

// Adds (+1) or takes (-1) one unit in the last place of a decimal digit string.
std::string stepLastDigit(std::string digits, int step) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (step > 0 && digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    if (step < 0 && digits[i] != '0') {
      --digits[i];
      return digits;
    }
    digits[i] = step > 0 ? '0' : '9';
  }
  return "1" + digits;  // only reached going up
}

void checkPattern(std::uint32_t bits, Tally& tally) {
  if ((bits & 0x7f800000u) == 0x7f800000u) return;  // infinities and NaNs have no decimal form
  expectRead(bits, sweep_reference::significantText(bits, 9).view(), bits, tally);

  const std::uint32_t magnitude = bits & 0x7fffffffu;
  if (magnitude % kHalfwayStride != 0 || magnitude == kLargestFinite) return;
  const std::uint32_t sign = bits & 0x80000000u;
  const sweep_reference::Decimal half = sweep_reference::halfwayAbove(magnitude);
  std::string exponent = "E";
  exponent += std::to_string(half.exponent);
  const std::string minus = sign != 0 ? "-" : "";
  const std::uint32_t even = (magnitude & 1) != 0 ? magnitude + 1 : magnitude;
  expectRead(bits, minus + half.digits + exponent, sign | even, tally);
  expectRead(bits, minus + stepLastDigit(half.digits, 1) + exponent, sign | (magnitude + 1), tally);
  expectRead(bits, minus + stepLastDigit(half.digits, -1) + exponent, sign | magnitude, tally);
}

TEST(RoundTripSweep, DISABLED_AllPatterns) {
  const pattern_sweep::Summary s =
      pattern_sweep::run("round trip sweep", [](std::uint32_t from, std::uint32_t to, Tally& tally) {
        for (std::uint64_t b = from; b <= to; ++b) checkPattern(static_cast<std::uint32_t>(b), tally);
      });
  ASSERT_GT(s.patterns, 0u) << "empty range";
  EXPECT_EQ(s.mismatches, 0u) << pattern_sweep::describeFirst(s);
}

// The same checks on every 4099th pattern and at the ends of the range:
// zeros, subnormals, the smallest normals, the largest finite values.
TEST(RoundTripSweep, StrideAndEnds) {
  Tally tally;
  for (std::uint64_t b = 0; b <= 0xffffffffu; b += 4099) checkPattern(static_cast<std::uint32_t>(b), tally);
  for (std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t b = 0; b < 0x1000; ++b) checkPattern(sign | b, tally);
    for (std::uint32_t b = 0x007ff000u; b < 0x00801000u; ++b) checkPattern(sign | b, tally);
    for (std::uint32_t b = 0x7f7ff000u; b <= kLargestFinite; ++b) checkPattern(sign | b, tally);
  }
  EXPECT_GT(tally.checked, 1000000u);
  EXPECT_EQ(tally.mismatches, 0u) << pattern_sweep::describeFirst({0, 0, 0, 0, tally.first});
}

}  // namespace
