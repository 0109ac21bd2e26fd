// SPDX-License-Identifier: MIT
// plot_axis.cpp - implements plot_axis.h: round steps, axes and tick labels.
#include "driver/plot_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace beamcorr::driver {
namespace {

// 10^e for e >= 0, exact up to 10^22.
double powerOfTen(int e) {
  double power = 1;
  for (int i = 0; i < e; ++i) power *= 10;
  return power;
}

// n x 10^e in double: a division for negative e, so that 0.1 is the double
// nearest to a tenth.
double scaled(double n, int e) { return e >= 0 ? n * powerOfTen(e) : n / powerOfTen(-e); }

}  // namespace

double RoundStep::value() const { return scaled(mantissa, exponent); }

RoundStep roundStepAbove(double rough, int lowestExponent) {
  // rough = m x 2^b with m in [0.5, 1), so its decade is at least
  // (b - 1) log10(2) rounded down, less one for the rounding of log10(2);
  // the loop climbs from there.
  int b = 0;
  (void)std::frexp(rough, &b);
  const int exponent0 = static_cast<int>(wholeBelow((b - 1) * 0.30102999566398)) - 1;
  if (exponent0 + 2 < lowestExponent) return {1, lowestExponent};
  int exponent = std::max(exponent0, lowestExponent);
  for (;; ++exponent)
    for (const int mantissa : {1, 2, 5})
      if (scaled(mantissa, exponent) >= rough * (1 - 1e-12)) return {mantissa, exponent};
}

double RoundAxis::tick(std::int64_t i) const {
  return scaled(static_cast<double>((first + i) * step.mantissa), step.exponent);
}

std::string RoundAxis::label(std::int64_t i) const { return decimalText((first + i) * step.mantissa, step.exponent); }

RoundAxis roundAxis(double low, double high, int wantedTicks, int lowestExponent) {
  if (!(high > low)) {
    const double widen = low != 0 ? std::fabs(low) / 10 : 1;
    low -= widen;
    high += widen;
  }
  // The finest round step that gives at most wantedTicks ticks (a step of
  // the span over wantedTicks - 1 gives at most wantedTicks + 1).
  RoundAxis axis;
  axis.step = roundStepAbove((high - low) / std::max(wantedTicks - 1, 1) / 2.5, lowestExponent);
  for (;;) {
    const double step = axis.step.value();
    // A bound that is a multiple of the step up to the rounding of the
    // division is taken as that multiple, so 0.6 / 0.2 starts at 3, not 2.
    const auto nearly = [](double q) { return 1e-9 * std::max(1.0, std::fabs(q)); };
    const double lowTicks = low / step, highTicks = high / step;
    axis.first = wholeBelow(lowTicks + nearly(lowTicks));
    const std::int64_t last = wholeAbove(highTicks - nearly(highTicks));
    axis.ticks = std::max<std::int64_t>(last - axis.first, 1) + 1;
    if (axis.ticks <= std::max(wantedTicks, 2)) return axis;
    const int e = axis.step.exponent;
    axis.step = axis.step.mantissa == 1   ? RoundStep{2, e}
                : axis.step.mantissa == 2 ? RoundStep{5, e}
                                          : RoundStep{1, e + 1};
  }
}

std::int64_t wholeBelow(double v) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53
  v = std::clamp(v, -kLimit, kLimit);
  const auto whole = static_cast<std::int64_t>(v);  // toward zero
  return static_cast<double>(whole) > v ? whole - 1 : whole;
}

std::int64_t wholeAbove(double v) { return -wholeBelow(-v); }

std::string decimalText(std::int64_t digits, int exponent) {
  if (digits == 0) return "0";
  const std::string sign = digits < 0 ? "-" : "";
  const auto magnitude = static_cast<std::uint64_t>(digits);
  std::string text = std::to_string(digits < 0 ? 0 - magnitude : magnitude);
  // Trailing zeros belong to the exponent.
  while (text.size() > 1 && text.back() == '0') {
    text.pop_back();
    ++exponent;
  }
  const auto length = static_cast<int>(text.size());
  if (exponent >= 0 && length + exponent <= 7)
    return sign + text + std::string(static_cast<std::size_t>(exponent), '0');
  if (exponent < 0 && -exponent <= 6) {
    const int before = length + exponent;  // digits before the point
    if (before <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-before), '0') + text;
    return sign + text.substr(0, static_cast<std::size_t>(before)) + "." +
           text.substr(static_cast<std::size_t>(before));
  }
  std::string mantissa = text.substr(0, 1);
  if (length > 1) {
    // Appended piece by piece: a literal plus a temporary string trips
    // GCC 12's overlap warning (-Wrestrict) in Release builds.
    mantissa += '.';
    mantissa += std::string_view(text).substr(1);
  }
  return sign + mantissa + "e" + std::to_string(exponent + length - 1);
}

}  // namespace beamcorr::driver
