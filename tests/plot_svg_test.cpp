// SPDX-License-Identifier: MIT
// The picture of a run read back from its SVG text: the round axes and their
// labels, the steps and lines at the entries, the bars against the rows, the
// escaping of outside text, and the size bound for large inputs.
#include "driver/plot_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "driver/plot_axis.h"

namespace {

using beamcorr::driver::CurveShape;
using beamcorr::driver::PlotEntry;
using beamcorr::driver::PlotInput;
using beamcorr::driver::plotSvg;
using beamcorr::driver::RowOutcome;
using beamcorr::driver::RowRecord;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- reading the SVG back ----

// The value of an attribute of the element that starts at `element`.
std::string attribute(const std::string& svg, std::size_t element, const std::string& name) {
  const std::size_t end = svg.find('>', element);
  const std::size_t at = svg.find(" " + name + "=\"", element);
  if (at == std::string::npos || at > end) return "";
  const std::size_t from = at + name.size() + 3;
  return svg.substr(from, svg.find('"', from) - from);
}

// The start of every <tag element inside the group with the given id.
std::vector<std::size_t> elementsIn(const std::string& svg, const std::string& group, const std::string& tag) {
  const std::size_t begin = svg.find("<g id=\"" + group + "\"");
  EXPECT_NE(begin, std::string::npos) << group;
  const std::size_t end = svg.find("</g>", begin);
  std::vector<std::size_t> found;
  for (std::size_t at = svg.find("<" + tag + " ", begin); at < end; at = svg.find("<" + tag + " ", at + 1))
    found.push_back(at);
  return found;
}

double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A panel's mapping from values to pixels, as its attributes give it.
struct Panel {
  double xFrom, xTo, left, right, yFrom, yTo, top, bottom;
  double x(double v) const { return left + (v - xFrom) / (xTo - xFrom) * (right - left); }
  double y(double v) const { return bottom - (v - yFrom) / (yTo - yFrom) * (bottom - top); }
};

Panel panel(const std::string& svg, const std::string& id) {
  const std::size_t at = svg.find("<g id=\"" + id + "\"");
  const auto get = [&](const char* name) { return number(attribute(svg, at, name)); };
  return {get("data-x-from"), get("data-x-to"), get("data-left"), get("data-right"),
          get("data-y-from"), get("data-y-to"), get("data-top"),  get("data-bottom")};
}

struct Point {
  double x, y;
};

// The points a path's d visits, in order (M, L, H, V, absolute); a move starts a new stroke.
std::vector<std::vector<Point>> strokes(const std::string& d) {
  std::vector<std::vector<Point>> result;
  Point pen{0, 0};
  const char* p = d.c_str();
  while (*p != '\0') {
    const char command = *p++;
    char* next = nullptr;
    const double first = std::strtod(p, &next);
    p = next;
    if (command == 'M' || command == 'L') {
      pen = {first, std::strtod(p, &next)};
      p = next;
    } else if (command == 'H') {
      pen.x = first;
    } else if (command == 'V') {
      pen.y = first;
    } else {
      ADD_FAILURE() << "unexpected path command " << command;
      return result;
    }
    if (command == 'M' || result.empty()) result.emplace_back();
    result.back().push_back(pen);
  }
  return result;
}

std::string curveOf(const std::string& svg, std::string* shape = nullptr) {
  const std::size_t at = svg.find("<path id=\"factor-curve\"");
  if (shape != nullptr) *shape = attribute(svg, at, "class");
  return attribute(svg, at, "d");
}

// Rows counted by the bars, per outcome class.
std::int64_t barCount(const std::string& svg, const std::string& outcome = "") {
  std::int64_t sum = 0;
  for (std::size_t at : elementsIn(svg, "histogram", "rect"))
    if (outcome.empty() || attribute(svg, at, "class") == outcome) sum += std::stoll(attribute(svg, at, "data-count"));
  return sum;
}

// ---- axes ----

TEST(PlotAxis, LabelsAreExactDecimals) {
  using beamcorr::driver::decimalText;
  struct Case {
    std::int64_t digits;
    int exponent;
    const char* text;
  };
  const Case cases[] = {
      {0, 5, "0"},         {25, -2, "0.25"},   {-25, -2, "-0.25"},     {10, -1, "1"},
      {12, 2, "1200"},     {1, 6, "1000000"},  {1, 7, "1e7"},          {15, -21, "1.5e-20"},
      {5, -6, "0.000005"}, {5, -7, "5e-7"},    {-123, -7, "-1.23e-5"}, {2000, -3, "2"},
      {-4, -1, "-0.4"},    {35, 40, "3.5e41"},
  };
  for (const Case& c : cases) EXPECT_EQ(decimalText(c.digits, c.exponent), c.text) << c.digits << "e" << c.exponent;
}

// Every axis covers its range, ends on ticks, has at most the ticks asked for
// with the finest round step that allows it, and its labels read back as its ticks.
TEST(PlotAxis, RoundAxesCoverTheirRange) {
  using beamcorr::driver::roundAxis;
  struct Case {
    double low, high;
    int wanted;
    const char* first;
    const char* last;
  };
  const Case cases[] = {
      {0.587, 1.93, 11, "0.4", "2"},
      {0.6, 1.8, 9, "0.6", "1.8"},
      {0, 37, 5, "0", "40"},
      {0, 1, 5, "0", "1"},
      {5, 5, 5, "4.5", "5.5"},
      {0, 0, 5, "-1", "1"},
      {-3e-20, 5e-20, 9, "-3e-20", "5e-20"},
      {-1.5, -0.25, 6, "-1.5", "0"},
  };
  for (const Case& c : cases) {
    const auto axis = roundAxis(c.low, c.high, c.wanted);
    EXPECT_EQ(axis.label(0), c.first) << c.low << " " << c.high;
    EXPECT_EQ(axis.label(axis.ticks - 1), c.last) << c.low << " " << c.high;
  }
  EXPECT_EQ(roundAxis(0, 1, 5, 0).ticks, 2);  // a count axis steps by whole numbers

  std::mt19937 random(7);
  std::uniform_real_distribution<double> exponent(-40, 38), unit(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    const double scale = std::pow(10.0, exponent(random));
    double low = unit(random) * scale, high = low + std::fabs(unit(random)) * scale * std::pow(10.0, -3 * unit(random));
    const int wanted = 3 + i % 9;
    const auto axis = roundAxis(low, high, wanted);
    ASSERT_LE(axis.low(), low);
    ASSERT_GE(axis.high(), high);
    ASSERT_GE(axis.ticks, 2);
    ASSERT_LE(axis.ticks, wanted);
    for (std::int64_t t = 0; t < axis.ticks; ++t)
      ASSERT_NEAR(number(axis.label(t)), axis.tick(t), 1e-9 * axis.step.value()) << axis.label(t);
    // The next finer round step would need more ticks.
    auto finer = axis.step;
    finer = finer.mantissa == 1 ? beamcorr::driver::RoundStep{5, finer.exponent - 1}
                                : beamcorr::driver::RoundStep{finer.mantissa == 2 ? 1 : 2, finer.exponent};
    const double f = finer.value();
    ASSERT_GT(std::ceil(high / f - 1e-9) - std::floor(low / f + 1e-9) + 1, wanted) << low << " " << high;
  }
}

// ---- the picture ----

// The worked example's table: keys 0.8, 1.0, 1.2, 1.6 with factors 10 to 40.
const std::vector<PlotEntry> kTable{{1, 0.8f, 10.0f}, {2, 1.0f, 20.0f}, {3, 1.2f, 30.0f}, {4, 1.6f, 40.0f}};

PlotInput exampleInput(const std::vector<RowRecord>& rows) {
  PlotInput input;
  input.reflectionName = "lys07.fos";
  input.curve = kTable;
  input.entries = kTable;
  input.beamEntries = 4;
  input.rows = rows;
  return input;
}

TEST(PlotSvg, StepsSitAtTheKeysAndBarsCountTheRows) {
  const std::vector<RowRecord> rows{{0.75f, RowOutcome::scaled},   {1.0f, RowOutcome::scaled},
                                    {1.6f, RowOutcome::unscaled},  {kNaN, RowOutcome::unscaled},
                                    {1.7f, RowOutcome::unscaled},  {1.1f, RowOutcome::scaled},
                                    {0.0f, RowOutcome::commentRow}};
  const std::string svg = plotSvg(exampleInput(rows));
  const Panel factor = panel(svg, "factor-panel");

  std::string shape;
  const auto drawn = strokes(curveOf(svg, &shape));
  EXPECT_EQ(shape, "curve exact");
  ASSERT_EQ(drawn.size(), 1u);
  // From the left edge at the first factor, then at each key up to the next factor.
  std::vector<Point> expected{{factor.left, factor.y(10)}};
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    expected.push_back({factor.x(kTable[i].key), factor.y(kTable[i].factor)});
    if (i + 1 < kTable.size()) expected.push_back({factor.x(kTable[i].key), factor.y(kTable[i + 1].factor)});
  }
  ASSERT_EQ(drawn[0].size(), expected.size()) << curveOf(svg);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(drawn[0][i].x, expected[i].x, 0.051) << i;
    EXPECT_NEAR(drawn[0][i].y, expected[i].y, 0.051) << i;
  }

  const auto dots = elementsIn(svg, "entries", "circle");
  ASSERT_EQ(dots.size(), kTable.size());
  for (std::size_t i = 0; i < dots.size(); ++i) {
    EXPECT_EQ(attribute(svg, dots[i], "data-entry"), std::to_string(kTable[i].entry));
    EXPECT_NEAR(number(attribute(svg, dots[i], "cx")), factor.x(kTable[i].key), 0.051);
    EXPECT_NEAR(number(attribute(svg, dots[i], "cy")), factor.y(kTable[i].factor), 0.051);
  }

  // The NaN row and the comment line's row are counted in the title, not drawn.
  EXPECT_EQ(barCount(svg), 5);
  EXPECT_EQ(barCount(svg, "scaled"), 3);
  EXPECT_EQ(barCount(svg, "unscaled"), 2);
  EXPECT_NE(svg.find(">7 rows: 3 scaled by a non-zero factor, 0 scaled by 0, 3 left unscaled, 1 zero row of a comment "
                     "line (not drawn); 4 beam entries, 0 unreadable beam lines</text>"),
            std::string::npos);
  EXPECT_NE(svg.find(">1 row with a NaN or infinite look-up value not drawn</text>"), std::string::npos);
  // 1.6 and 1.7, neighbours in look-up order, make one band from 1.6 to 1.7.
  const auto bands = elementsIn(svg, "bands", "rect");
  ASSERT_EQ(bands.size(), 2u);  // one rect in each panel
  EXPECT_EQ(attribute(svg, bands[0], "class"), "band-unscaled");
  EXPECT_EQ(attribute(svg, bands[0], "data-rows"), "2");
  EXPECT_NEAR(number(attribute(svg, bands[0], "x")), factor.x(1.6f), 0.051);
  EXPECT_NEAR(number(attribute(svg, bands[0], "width")), factor.x(1.7f) - factor.x(1.6f), 0.11);
}

// A bar holds the rows from its left edge up to, not including, its right
// edge, the edges compared as binary32 values: a look-up value typed as 1.8
// counts from 1.8 on although its binary32 value is a little less.
TEST(PlotSvg, BarsHoldTheValuesTypedAtTheirEdges) {
  std::vector<RowRecord> rows;
  for (float v : {0.6f, 0.8f, 1.2f, 1.8f, 1.8f}) rows.push_back({v, RowOutcome::scaled});
  PlotInput input = exampleInput(rows);
  const std::string svg = plotSvg(input);
  const Panel p = panel(svg, "row-panel");
  for (std::size_t at : elementsIn(svg, "histogram", "rect")) {
    const double left = number(attribute(svg, at, "x"));
    const bool atAValue = std::fabs(left - p.x(0.6)) < 0.06 || std::fabs(left - p.x(0.8)) < 0.06 ||
                          std::fabs(left - p.x(1.2)) < 0.06 || std::fabs(left - p.x(1.8)) < 0.06;
    EXPECT_TRUE(atAValue) << "a bar begins at " << left;
    if (std::fabs(left - p.x(1.8)) < 0.06) {
      EXPECT_EQ(attribute(svg, at, "data-count"), "2");
    }
  }
}

TEST(PlotSvg, InterpolatedLineJoinsTheEntries) {
  const std::vector<RowRecord> rows{{0.9f, RowOutcome::scaled}};
  PlotInput input = exampleInput(rows);
  input.shape = CurveShape::line;
  const std::string svg = plotSvg(input);
  const Panel factor = panel(svg, "factor-panel");
  const auto drawn = strokes(curveOf(svg));
  ASSERT_EQ(drawn.size(), 1u);
  std::vector<Point> expected{{factor.left, factor.y(10)}};
  for (const PlotEntry& e : kTable) expected.push_back({factor.x(e.key), factor.y(e.factor)});
  ASSERT_EQ(drawn[0].size(), expected.size()) << curveOf(svg);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(drawn[0][i].x, expected[i].x, 0.051) << i;
    EXPECT_NEAR(drawn[0][i].y, expected[i].y, 0.051) << i;
  }
}

// A factor that is not finite leaves a gap; a key of +Infinity (an
// overflowing key) runs to the right edge; unreadable entries are crossed.
TEST(PlotSvg, GapsInfiniteKeysAndUnreadableEntries) {
  const std::vector<PlotEntry> curve{{1, 0.0f, 0.0f}, {2, 1.0f, kNaN}, {3, 2.0f, 3.0f}, {5, kInf, 0.0f}};
  const std::vector<PlotEntry> readable{{2, 1.0f, kNaN}, {3, 2.0f, 3.0f}, {4, 1.5f, 2.0f}};
  const std::vector<PlotEntry> unreadable{{1, 0.0f, 0.0f}, {5, kInf, 0.0f}};
  const std::vector<RowRecord> rows{{-1.0f, RowOutcome::scaledByZero}, {2.5f, RowOutcome::scaledByZero}};
  PlotInput input;
  input.curve = curve;
  input.entries = readable;
  input.unreadable = unreadable;
  input.beamEntries = 5;
  input.unreadableLines = 2;
  input.rows = rows;
  const std::string svg = plotSvg(input);
  const Panel factor = panel(svg, "factor-panel");
  const auto drawn = strokes(curveOf(svg));
  ASSERT_EQ(drawn.size(), 2u) << curveOf(svg);
  EXPECT_NEAR(drawn[0].front().x, factor.left, 0.051);
  EXPECT_NEAR(drawn[0].back().x, factor.x(0.0), 0.051);
  EXPECT_NEAR(drawn[1].front().x, factor.x(1.0), 0.051);  // from key 1 on, the factor of entry 3
  EXPECT_NEAR(drawn[1].front().y, factor.y(3.0), 0.051);
  EXPECT_NEAR(drawn[1].back().x, factor.right, 0.051);
  EXPECT_NEAR(drawn[1].back().y, factor.y(0.0), 0.051);
  EXPECT_EQ(elementsIn(svg, "entries", "circle").size(), 2u);  // the NaN factor is not marked
  const auto crosses = elementsIn(svg, "unreadable-entries", "path");
  ASSERT_EQ(crosses.size(), 1u);  // the infinite key is not marked
  EXPECT_EQ(attribute(svg, crosses[0], "data-entry"), "1");
  EXPECT_EQ(barCount(svg, "zero"), 2);
  EXPECT_EQ(elementsIn(svg, "bands", "rect").size(), 4u);  // two bands, apart
  EXPECT_NE(svg.find("Beam correction of standard input"), std::string::npos);
}

TEST(PlotSvg, OutsideTextIsEscaped) {
  const std::vector<RowRecord> rows{{1.0f, RowOutcome::scaled}};
  PlotInput input = exampleInput(rows);
  const std::string name = "a<b>&c\"d'e\x01\x7f\xff\xc3\xa9\xed\xa0\x80\xef\xbf\xbe\xf0\x9f\x94\xac.fos";
  input.reflectionName = name;
  const std::string svg = plotSvg(input);
  const std::string shown =
      "a&lt;b&gt;&amp;c&quot;d&apos;e\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
      "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xf0\x9f\x94\xac.fos";
  EXPECT_NE(svg.find("<title>Beam correction of " + shown + "</title>"), std::string::npos) << svg.substr(0, 400);
  EXPECT_NE(svg.find(">Beam correction of " + shown + "</text>"), std::string::npos);
  for (char c : svg) ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_EQ(svg.find("href"), std::string::npos);
}

// 10^5 entries and rows: the curve drawn per pixel column keeps every
// column's lowest and highest factor, and the file stays small.
TEST(PlotSvg, LargeInputsStayBelow300KB) {
  constexpr int kCount = 100000;
  std::vector<PlotEntry> table;
  std::vector<RowRecord> rows;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> lookup(0.4f, 2.2f);
  for (int i = 1; i <= kCount; ++i) {
    const float key = 0.5f + 1.5f * static_cast<float>(i) / kCount;
    // A sawtooth between 1 and 2, one spike to 5 and one dip to 0.25.
    const float factor = i == 30000 ? 5.0f : i == 70000 ? 0.25f : 1.0f + static_cast<float>(i % 2);
    table.push_back({i, key, factor});
    // Outcomes that change from row to row, so the bands are as many as the pixels allow.
    rows.push_back({lookup(random), static_cast<RowOutcome>(i % 3)});
  }
  PlotInput input;
  const std::string longName(512, 'n');
  input.reflectionName = longName;
  input.curve = table;
  input.entries = table;
  input.beamEntries = kCount;
  input.rows = rows;
  const std::string svg = plotSvg(input);
  EXPECT_LE(svg.size(), 300u * 1024);

  std::string shape;
  const auto drawn = strokes(curveOf(svg, &shape));
  EXPECT_EQ(shape, "curve per-pixel");
  const Panel factor = panel(svg, "factor-panel");
  const auto near = [&](float key, float value) {
    for (const auto& stroke : drawn)
      for (const Point& p : stroke)
        if (std::fabs(p.x - factor.x(key)) <= 1.0 && std::fabs(p.y - factor.y(value)) < 0.051) return true;
    return false;
  };
  EXPECT_TRUE(near(table[29999].key, 5.0f));
  EXPECT_TRUE(near(table[69999].key, 0.25f));
  EXPECT_TRUE(near(1.2f, 1.0f));
  EXPECT_TRUE(near(1.2f, 2.0f));
  EXPECT_EQ(barCount(svg), kCount);
  EXPECT_TRUE(elementsIn(svg, "entries", "circle").empty());
}

}  // namespace
