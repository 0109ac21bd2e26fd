// SPDX-License-Identifier: MIT
// plot_axis.h - round axes for the picture of the correction (plot_svg.h).
//
// A round step is mantissa x 10^exponent with a mantissa of 1, 2 or 5. A
// RoundAxis covers a range of values with ticks at every multiple of its step
// from the first multiple at or below the range's low end to the first at or
// above its high end, so the axis ends on ticks. An empty range (low equal to
// high) is widened around its value first, so every axis has a length.
//
// Tick values are held as integers (tick i is (first + i) x mantissa x
// 10^exponent) and their labels are made from those integers, so a label is
// never off by a rounding: decimalText(digits, exponent) writes digits x
// 10^exponent in plain decimal ("0.25", "1200", "-3") while it is at most 7
// digits before the point and 6 after it, else as "1.5e-20". Values are
// finite binary32 numbers widened to double, so no range overflows.
#pragma once

#include <cstdint>
#include <string>

namespace beamcorr::driver {

struct RoundStep {
  int mantissa = 1;  // 1, 2 or 5
  int exponent = 0;
  double value() const;
};

// The smallest round step at or above rough (rough > 0 and finite), but at
// least 10^lowestExponent.
RoundStep roundStepAbove(double rough, int lowestExponent = -400);

struct RoundAxis {
  RoundStep step;
  std::int64_t first = 0;  // the first tick is first x step
  std::int64_t ticks = 0;  // first, first + 1, ..., first + ticks - 1
  double low() const { return tick(0); }
  double high() const { return tick(ticks - 1); }
  double tick(std::int64_t i) const;
  std::string label(std::int64_t i) const;
};

// An axis over [low, high] (low <= high, both finite) with the finest round
// step, at least 10^lowestExponent, that gives at most wantedTicks ticks (at
// least 2).
RoundAxis roundAxis(double low, double high, int wantedTicks, int lowestExponent = -400);

// digits x 10^exponent as text (see above).
std::string decimalText(std::int64_t digits, int exponent);

// The whole numbers at or below and at or above v, for |v| below 2^53 (v is
// clamped there), without the C library's floor and ceil: the driver calls no
// C library function the platform seam does not allow (seam_check).
std::int64_t wholeBelow(double v);
std::int64_t wholeAbove(double v);

}  // namespace beamcorr::driver
