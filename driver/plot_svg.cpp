// SPDX-License-Identifier: MIT
// plot_svg.cpp - implements plot_svg.h: the layout of the picture, its
// panels, curve, histogram and bands, written as SVG text.
//
// Coordinates are written in tenths of a pixel, from integers, so the text
// is the same on every machine. Everything that grows with the input is cut
// to the pixel grid first: the curve (per pixel column beyond kExactPieces
// pieces), the bins and the bands.
#include "driver/plot_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "driver/plot_axis.h"

namespace beamcorr::driver {
namespace {

constexpr int kWidth = 820;
constexpr int kHeight = 560;
constexpr double kLeft = 72;
constexpr double kRight = 792;
constexpr int kColumns = 720;  // kRight - kLeft
constexpr double kFactorLegend = 58;
constexpr double kFactorTop = 72;
constexpr double kFactorBottom = 300;
constexpr double kRowLegend = 320;
constexpr double kRowTop = 334;
constexpr double kRowBottom = 462;
constexpr int kWantedBins = 60;
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr std::array<const char*, 3> kOutcomeClass{"scaled", "zero", "unscaled"};

std::size_t indexOf(RowOutcome outcome) { return static_cast<std::size_t>(outcome); }
// The rows a bar or band shows: all but the zero rows of comment lines.
bool drawn(const RowRecord& row) { return row.outcome != RowOutcome::commentRow && std::isfinite(row.lookup); }

// ---- text ----

// A pixel position in tenths, rounded half up.
std::int64_t tenthsOf(double pixel) { return wholeBelow(std::clamp(pixel, -1e6, 1e6) * 10 + 0.5); }

// A coordinate in tenths of a pixel: "123.4", "120".
void appendPixel(std::string& out, double pixel) {
  const std::int64_t tenths = tenthsOf(pixel);
  const std::int64_t whole = tenths / 10, tenth = tenths % 10;
  if (tenths < 0 && whole == 0) out += '-';
  out += std::to_string(whole);
  if (tenth != 0) {
    out += '.';
    out += static_cast<char>('0' + (tenth < 0 ? -tenth : tenth));
  }
}

// The length of the well-formed UTF-8 sequence at text[i] that XML allows,
// or 0.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned lead = byte(i);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
  // U+FFFE and U+FFFF are not characters of XML.
  if (lead == 0xef && byte(i + 1) == 0xbf && byte(i + 2) >= 0xbe) return 0;
  return length;
}

// Text from outside (a file name) as XML character data or attribute value.
void appendEscaped(std::string& out, std::string_view text) {
  constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = utf8Length(text, i);
      out += length == 0 ? kReplacement : text.substr(i, length);
      i += length == 0 ? 1 : length;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c < 0x20 || c == 0x7f ? kReplacement : std::string_view(&text[i], 1);
    }
    ++i;
  }
}

std::string pixelText(double pixel) {
  std::string text;
  appendPixel(text, pixel);
  return text;
}

// "1 row", "2 rows"
std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void appendText(std::string& out, double x, double y, std::string_view attributes, std::string_view text) {
  out += "<text x=\"";
  appendPixel(out, x);
  out += "\" y=\"";
  appendPixel(out, y);
  out += '"';
  if (!attributes.empty()) (out += ' ') += attributes;
  out += '>';
  appendEscaped(out, text);
  out += "</text>\n";
}

void appendRect(std::string& out, std::string_view attributes, double x0, double y0, double x1, double y1) {
  out += "<rect ";
  if (!attributes.empty()) (out += attributes) += ' ';
  out += "x=\"";
  appendPixel(out, std::min(x0, x1));
  out += "\" y=\"";
  appendPixel(out, std::min(y0, y1));
  out += "\" width=\"";
  appendPixel(out, std::fabs(x1 - x0));
  out += "\" height=\"";
  appendPixel(out, std::fabs(y1 - y0));
  out += "\"/>\n";
}

void appendLine(std::string& out, std::string_view attributes, double x0, double y0, double x1, double y1) {
  out += "<line ";
  if (!attributes.empty()) (out += attributes) += ' ';
  out += "x1=\"";
  appendPixel(out, x0);
  out += "\" y1=\"";
  appendPixel(out, y0);
  out += "\" x2=\"";
  appendPixel(out, x1);
  out += "\" y2=\"";
  appendPixel(out, y1);
  out += "\"/>\n";
}

// ---- scales ----

// Values [from, to] onto pixels [pixelFrom, pixelTo].
struct Scale {
  double from, to, pixelFrom, pixelTo;
  double operator()(double v) const { return pixelFrom + (v - from) / (to - from) * (pixelTo - pixelFrom); }
};

struct Range {
  double low = kInf, high = -kInf;
  void take(double v) {
    if (!std::isfinite(v)) return;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool empty() const { return low > high; }
};

// The attributes that tell a reader of the file how to map a panel.
std::string panelData(const char* id, const RoundAxis& x, const RoundAxis& y, double top, double bottom) {
  std::string out = "<g id=\"";
  out += id;
  out += "\" data-x-from=\"" + x.label(0) + "\" data-x-to=\"" + x.label(x.ticks - 1) + "\" data-left=\"";
  appendPixel(out, kLeft);
  out += "\" data-right=\"";
  appendPixel(out, kRight);
  out += "\" data-y-from=\"" + y.label(0) + "\" data-y-to=\"" + y.label(y.ticks - 1) + "\" data-top=\"";
  appendPixel(out, top);
  out += "\" data-bottom=\"";
  appendPixel(out, bottom);
  out += "\">\n";
  return out;
}

// The grid, the tick marks and the vertical axis's labels of a panel.
void appendGrid(std::string& out, const RoundAxis& x, const Scale& sx, const RoundAxis& y, const Scale& sy, double top,
                double bottom) {
  for (std::int64_t i = 0; i < x.ticks; ++i) {
    const double px = sx(x.tick(i));
    appendLine(out, "class=\"grid\"", px, top, px, bottom);
    appendLine(out, "class=\"tick\"", px, bottom, px, bottom + 4);
  }
  for (std::int64_t i = 0; i < y.ticks; ++i) {
    const double py = sy(y.tick(i));
    appendLine(out, "class=\"grid\"", kLeft, py, kRight, py);
    appendLine(out, "class=\"tick\"", kLeft - 4, py, kLeft, py);
    appendText(out, kLeft - 7, py + 4, "text-anchor=\"end\"", y.label(i));
  }
}

// ---- the curve ----

struct Piece {
  double x0, x1, y0, y1;  // x0 < x1 on the axis; y0 at x0, y1 at x1
};

// The curve's pieces on the axis [low, high]: a piece without a finite
// factor is left out (a gap); a step that reaches beyond the axis (a key or
// the open end below the first key) is cut at its edge.
std::vector<Piece> piecesOf(const PlotInput& input, double low, double high) {
  std::vector<Piece> pieces;
  const auto& curve = input.curve;
  for (std::size_t i = 0; i < curve.size(); ++i) {
    Piece p{};
    if (input.shape == CurveShape::steps || i == 0) {
      p = {i == 0 ? -kInf : curve[i - 1].key, curve[i].key, curve[i].factor, curve[i].factor};
    } else {
      p = {curve[i - 1].key, curve[i].key, curve[i - 1].factor, curve[i].factor};
      if (!std::isfinite(p.x0) || !std::isfinite(p.x1)) continue;
    }
    if (!std::isfinite(p.y0) || !std::isfinite(p.y1)) continue;
    p.x0 = std::max(p.x0, low);
    p.x1 = std::min(p.x1, high);
    if (p.x0 < p.x1 || (p.x0 == p.x1 && p.x0 == low)) pieces.push_back(p);
  }
  return pieces;
}

// Pen moves in tenths of a pixel; a jump within one column is a vertical move.
class PathWriter {
 public:
  explicit PathWriter(std::string& out) : out_(out) {}
  void moveOrJump(double x, double y) {
    if (!down_ || x_ != tenths(x)) {
      command('M', x, &y);
    } else if (y_ != tenths(y)) {
      command('V', y, nullptr);
    }
    place(x, y);
  }
  void lineTo(double x, double y) {
    if (down_ && y_ == tenths(y)) {
      if (x_ != tenths(x)) command('H', x, nullptr);
    } else {
      command('L', x, &y);
    }
    place(x, y);
  }
  void verticalTo(double y) {
    if (!down_) return;
    if (y_ != tenths(y)) command('V', y, nullptr);
    y_ = tenths(y);
  }
  void lift() { down_ = false; }
  bool down() const { return down_; }
  double y() const { return static_cast<double>(y_) / 10; }

 private:
  static std::int64_t tenths(double v) { return tenthsOf(v); }
  void place(double x, double y) {
    down_ = true;
    x_ = tenths(x);
    y_ = tenths(y);
  }
  void command(char c, double first, const double* second) {
    out_ += c;
    appendPixel(out_, first);
    if (second != nullptr) {
      out_ += ' ';
      appendPixel(out_, *second);
    }
  }
  std::string& out_;
  bool down_ = false;
  std::int64_t x_ = 0, y_ = 0;
};

void appendExactCurve(std::string& out, const std::vector<Piece>& pieces, const Scale& sx, const Scale& sy) {
  PathWriter path(out);
  for (const Piece& p : pieces) {
    path.moveOrJump(sx(p.x0), sy(p.y0));
    path.lineTo(sx(p.x1), sy(p.y1));
  }
}

// The lowest and highest factor of each pixel column, joined column to column.
void appendPerPixelCurve(std::string& out, const std::vector<Piece>& pieces, const Scale& sx, const Scale& sy) {
  std::vector<Range> columns(kColumns);
  for (const Piece& p : pieces) {
    const double p0 = sx(p.x0) - kLeft, p1 = sx(p.x1) - kLeft;
    const auto at = [&](double column) {  // the factor at a pixel position within the piece
      return p1 > p0 ? p.y0 + (p.y1 - p.y0) * (std::clamp(column, p0, p1) - p0) / (p1 - p0) : p.y1;
    };
    const int first = static_cast<int>(std::clamp<std::int64_t>(wholeBelow(p0), 0, kColumns - 1));
    const int last = static_cast<int>(std::clamp<std::int64_t>(wholeAbove(p1) - 1, first, kColumns - 1));
    for (int c = first; c <= last; ++c) {
      columns[static_cast<std::size_t>(c)].take(at(c));
      columns[static_cast<std::size_t>(c)].take(at(c + 1));
    }
  }
  PathWriter path(out);
  for (int c = 0; c < kColumns; ++c) {
    const Range& r = columns[static_cast<std::size_t>(c)];
    if (r.empty()) {
      path.lift();
      continue;
    }
    const double x = kLeft + c + 0.5, top = sy(r.high), bottom = sy(r.low);
    // Enter the column at the end nearer to where the pen stands.
    const bool fromTop = !path.down() || std::fabs(path.y() - top) <= std::fabs(path.y() - bottom);
    if (path.down()) {
      path.lineTo(x, fromTop ? top : bottom);
    } else {
      path.moveOrJump(x, fromTop ? top : bottom);
    }
    path.verticalTo(fromTop ? bottom : top);
  }
}

// ---- rows ----

struct Histogram {
  double low = 0;
  RoundStep width;
  std::vector<std::array<std::int64_t, 3>> bins;  // rows per outcome
  std::int64_t highest = 0;                       // the tallest stack
};

// The bins are compared with the look-up values as binary32 numbers, so a
// value typed as 1.8 lies in the bin that begins at 1.8 although 1.8 as a
// binary32 number is a little less.
Histogram histogramOf(std::span<const RowRecord> rows, const RoundAxis& x) {
  Histogram h;
  h.low = x.low();
  const double span = x.high() - x.low();
  h.width = roundStepAbove(span / kWantedBins);
  const double width = h.width.value();
  const auto count = std::max<std::int64_t>(1, wholeAbove(span / width - 1e-9));
  h.bins.assign(static_cast<std::size_t>(count), {0, 0, 0});
  const auto edge = [&](std::int64_t b) { return static_cast<float>(h.low + static_cast<double>(b) * width); };
  for (const RowRecord& row : rows) {
    if (!drawn(row)) continue;
    auto bin = std::clamp<std::int64_t>(wholeBelow((row.lookup - h.low) / width), 0, count - 1);
    while (bin + 1 < count && row.lookup >= edge(bin + 1)) ++bin;
    while (bin > 0 && row.lookup < edge(bin)) --bin;
    ++h.bins[static_cast<std::size_t>(bin)][indexOf(row.outcome)];
  }
  for (const auto& bin : h.bins) h.highest = std::max(h.highest, bin[0] + bin[1] + bin[2]);
  return h;
}

void appendHistogram(std::string& out, const Histogram& h, const Scale& sx, const Scale& sy) {
  out += "<g id=\"histogram\">\n";
  for (std::size_t b = 0; b < h.bins.size(); ++b) {
    const double width = h.width.value();
    double x0 = sx(h.low + static_cast<double>(b) * width);
    double x1 = std::min(sx(h.low + static_cast<double>(b + 1) * width), kRight);
    if (x1 - x0 > 3) x1 -= 1;  // a gap between bars that have room for one
    std::int64_t below = 0;
    for (std::size_t o = 0; o < 3; ++o) {
      const std::int64_t n = h.bins[b][o];
      if (n == 0) continue;
      const std::string attributes = std::string("class=\"") + kOutcomeClass[o] + "\" data-bin=\"" + std::to_string(b) +
                                     "\" data-count=\"" + std::to_string(n) + "\"";
      appendRect(out, attributes, x0, sy(static_cast<double>(below)), x1, sy(static_cast<double>(below + n)));
      below += n;
    }
  }
  out += "</g>\n";
}

// The bands behind both panels: each run of rows, in the order of their
// look-up values, that were all left unscaled or all scaled by 0 and have no
// key of the curve between them (a band never spans a step to another
// factor that no row shows), at least two pixels wide; bands of one kind
// that meet are merged.
void appendBands(std::string& out, std::span<const RowRecord> rows, std::span<const PlotEntry> curve, const Scale& sx) {
  std::vector<float> keys;  // rising
  for (const PlotEntry& e : curve)
    if (e.key == e.key) keys.push_back(e.key);
  // Whether a key k with a < k <= b lies between two neighbouring rows.
  const auto keyBetween = [&](float a, float b) {
    const auto k = std::upper_bound(keys.begin(), keys.end(), a);
    return k != keys.end() && *k <= b;
  };
  std::vector<RowRecord> sorted;
  for (const RowRecord& row : rows)
    if (drawn(row)) sorted.push_back(row);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const RowRecord& a, const RowRecord& b) { return a.lookup < b.lookup; });
  struct Band {
    double x0, x1;
    std::int64_t rows;
  };
  std::array<std::vector<Band>, 3> bands;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    do {
      ++j;
    } while (j < sorted.size() && sorted[j].outcome == sorted[i].outcome &&
             !keyBetween(sorted[j - 1].lookup, sorted[j].lookup));
    const std::size_t kind = indexOf(sorted[i].outcome);
    if (sorted[i].outcome != RowOutcome::scaled) {
      double x0 = sx(sorted[i].lookup), x1 = sx(sorted[j - 1].lookup);
      if (x1 - x0 < 2) {
        const double middle = (x0 + x1) / 2;
        x0 = std::max(middle - 1, kLeft);
        x1 = std::min(middle + 1, kRight);
      }
      auto& list = bands[kind];
      const auto n = static_cast<std::int64_t>(j - i);
      if (!list.empty() && x0 <= list.back().x1 + 1) {
        list.back().x1 = std::max(list.back().x1, x1);
        list.back().rows += n;
      } else {
        list.push_back({x0, x1, n});
      }
    }
    i = j;
  }
  out += "<g id=\"bands\">\n";
  for (std::size_t kind = 0; kind < 3; ++kind) {
    for (const Band& band : bands[kind]) {
      // One rect in each panel; the gap between them holds the rows' legend.
      const std::string attributes =
          std::string("class=\"band-") + kOutcomeClass[kind] + "\" data-rows=\"" + std::to_string(band.rows) + "\"";
      appendRect(out, attributes, band.x0, kFactorTop, band.x1, kFactorBottom);
      appendRect(out, attributes, band.x0, kRowTop, band.x1, kRowBottom);
    }
  }
  out += "</g>\n";
}

// ---- the whole ----

constexpr std::string_view kStyle =
    "<style type=\"text/css\"><![CDATA[\n"
    "text { fill: #222; }\n"
    ".title { font-size: 15px; font-weight: bold; }\n"
    ".frame { fill: none; stroke: #555; stroke-width: 1; }\n"
    ".grid { stroke: #ddd; stroke-width: 1; }\n"
    ".tick { stroke: #555; stroke-width: 1; }\n"
    ".curve { fill: none; stroke: #1f4e9a; stroke-width: 1.8; stroke-linejoin: round; }\n"
    ".entry { fill: #1f4e9a; }\n"
    ".unreadable { fill: none; stroke: #c0392b; stroke-width: 1.6; }\n"
    ".scaled { fill: #8faed6; }\n"
    ".zero { fill: #c0392b; }\n"
    ".unscaled { fill: #e69a28; }\n"
    ".band-zero { fill: #c0392b; fill-opacity: 0.16; }\n"
    ".band-unscaled { fill: #e69a28; fill-opacity: 0.2; }\n"
    "]]></style>\n";

// A dot (read without error) or a cross (read failed) at an entry.
void appendMark(std::string& out, bool readable, std::int32_t entry, double x, double y) {
  if (readable) {
    out += "<circle class=\"entry\"";
    if (entry > 0) out += " data-entry=\"" + std::to_string(entry) + "\"";
    out += " cx=\"";
    appendPixel(out, x);
    out += "\" cy=\"";
    appendPixel(out, y);
    out += "\" r=\"2.5\"/>\n";
    return;
  }
  out += "<path class=\"unreadable\"";
  if (entry > 0) out += " data-entry=\"" + std::to_string(entry) + "\"";
  out += " d=\"";
  PathWriter path(out);
  path.moveOrJump(x - 3, y - 3);
  path.lineTo(x + 3, y + 3);
  path.lift();
  path.moveOrJump(x - 3, y + 3);
  path.lineTo(x + 3, y - 3);
  out += "\"/>\n";
}

void appendMarks(std::string& out, std::string_view id, std::span<const PlotEntry> entries, const Scale& sx,
                 const Scale& sy) {
  ((out += "<g id=\"") += id) += "\">\n";
  for (const PlotEntry& e : entries)
    if (std::isfinite(e.key) && std::isfinite(e.factor))
      appendMark(out, id == "entries", e.entry, sx(e.key), sy(e.factor));
  out += "</g>\n";
}

// A row of legend items, each a mark and its text, from the left edge.
class LegendRow {
 public:
  LegendRow(std::string& out, double y) : out_(out), y_(y) {}
  double markX() const { return x_; }
  double y() const { return y_; }
  void item(std::string_view mark, std::string_view text) {
    out_ += mark;
    appendText(out_, x_ + 16, y_ + 4, "", text);
    x_ += 16 + 5.6 * static_cast<double>(text.size()) + 18;  // about the width of the text at 11 px
  }

 private:
  std::string& out_;
  double x_ = kLeft;
  double y_;
};

void appendFactorLegend(std::string& out, const PlotInput& input, bool marks) {
  LegendRow legend(out, kFactorLegend);
  const double x = legend.markX(), y = legend.y();
  std::string line;
  appendLine(line, "class=\"curve\"", x, y, x + 12, y);
  std::string what = input.divides ? "factor, dividing" : "factor, multiplying";
  what += input.shape == CurveShape::steps ? " (that of the first key above the look-up value)"
                                           : " (straight between the entries)";
  legend.item(line, what);
  if (marks) {
    std::string dot;
    appendMark(dot, true, 0, legend.markX() + 6, y);
    legend.item(dot, "beam entry");
  }
  if (marks && !input.unreadable.empty()) {
    std::string cross;
    appendMark(cross, false, 0, legend.markX() + 6, y);
    legend.item(cross, "unreadable beam line");
  }
}

void appendRowLegend(std::string& out) {
  LegendRow legend(out, kRowLegend);
  for (const auto& [kind, text] : {std::pair{"scaled", "rows scaled by a factor other than 0"},
                                   std::pair{"zero", "scaled by 0 (their range shaded)"},
                                   std::pair{"unscaled", "left unscaled (their range shaded)"}}) {
    std::string box;
    const double x = legend.markX(), y = legend.y();
    if (std::string_view(kind) != "scaled")
      appendRect(box, std::string("class=\"band-") + kind + "\"", x - 3, y - 8, x + 13, y + 8);
    appendRect(box, std::string("class=\"") + kind + "\"", x, y - 5, x + 10, y + 5);
    legend.item(box, text);
  }
}

}  // namespace

std::string plotSvg(const PlotInput& input) {
  std::array<std::int64_t, 4> outcomes{0, 0, 0, 0};
  std::int64_t notDrawn = 0;
  Range keys, factors;
  for (const RowRecord& row : input.rows) {
    ++outcomes[indexOf(row.outcome)];
    if (row.outcome == RowOutcome::commentRow) continue;
    if (!std::isfinite(row.lookup)) ++notDrawn;
    keys.take(row.lookup);
  }
  const bool marks = input.entries.size() + input.unreadable.size() <= kMarkedEntries;
  factors.take(0);
  for (const PlotEntry& e : input.curve) {
    keys.take(e.key);
    factors.take(e.factor);
  }
  for (const auto& list : {input.entries, input.unreadable}) {
    for (const PlotEntry& e : list) {
      keys.take(e.key);
      if (marks) factors.take(e.factor);
    }
  }
  if (keys.empty()) keys = {0, 1};
  // A little room on either side, so the factor below the first key shows.
  const double room = (keys.high - keys.low) / 100;
  keys = {keys.low - room, keys.high + room};
  if (factors.high == factors.low) factors.high = 1;
  // Room above the highest factor (below the lowest when it is negative), so no mark sits on the frame.
  factors.high += (factors.high - factors.low) / 40;
  if (factors.low < 0) factors.low -= (factors.high - factors.low) / 40;

  const RoundAxis x = roundAxis(keys.low, keys.high, 11);
  const RoundAxis f = roundAxis(factors.low, factors.high, 9);
  const Histogram histogram = histogramOf(input.rows, x);
  const RoundAxis r = roundAxis(0, static_cast<double>(std::max<std::int64_t>(histogram.highest, 1)), 5, 0);
  const Scale sx{x.low(), x.high(), kLeft, kRight};
  const Scale sf{f.low(), f.high(), kFactorBottom, kFactorTop};
  const Scale sr{r.low(), r.high(), kRowBottom, kRowTop};

  const std::string name = input.reflectionName.empty() ? "standard input" : std::string(input.reflectionName);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
      " " + std::to_string(kHeight) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  out += "<title>";
  appendEscaped(out, "Beam correction of " + name);
  out += "</title>\n";
  out += kStyle;
  out += "<rect width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" fill=\"#fff\"/>\n";

  appendText(out, kLeft, 22, "class=\"title\"", "Beam correction of " + name);
  const std::int64_t rows = outcomes[0] + outcomes[1] + outcomes[2] + outcomes[3];
  std::string counts = counted(rows, "row", "rows") + ": " + std::to_string(outcomes[0]) +
                       " scaled by a non-zero factor, " + std::to_string(outcomes[1]) + " scaled by 0, " +
                       std::to_string(outcomes[2]) + " left unscaled";
  if (outcomes[3] > 0)
    counts += ", " + counted(outcomes[3], "zero row of a comment line", "zero rows of comment lines") + " (not drawn)";
  appendText(out, kLeft, 40, "",
             counts + "; " + counted(input.beamEntries, "beam entry", "beam entries") + ", " +
                 counted(input.unreadableLines, "unreadable beam line", "unreadable beam lines"));
  appendFactorLegend(out, input, marks);
  appendRowLegend(out);
  appendBands(out, input.rows, input.curve, sx);

  out += panelData("factor-panel", x, f, kFactorTop, kFactorBottom);
  appendGrid(out, x, sx, f, sf, kFactorTop, kFactorBottom);
  const std::vector<Piece> pieces = piecesOf(input, x.low(), x.high());
  const bool exact = pieces.size() <= kExactPieces;
  out += std::string("<path id=\"factor-curve\" class=\"curve ") + (exact ? "exact" : "per-pixel") + "\" d=\"";
  if (exact) {
    appendExactCurve(out, pieces, sx, sf);
  } else {
    appendPerPixelCurve(out, pieces, sx, sf);
  }
  out += "\"/>\n";
  appendMarks(out, "entries", marks ? input.entries : std::span<const PlotEntry>(), sx, sf);
  appendMarks(out, "unreadable-entries", marks ? input.unreadable : std::span<const PlotEntry>(), sx, sf);
  appendRect(out, "class=\"frame\"", kLeft, kFactorTop, kRight, kFactorBottom);
  out += "</g>\n";

  out += panelData("row-panel", x, r, kRowTop, kRowBottom);
  appendGrid(out, x, sx, r, sr, kRowTop, kRowBottom);
  appendHistogram(out, histogram, sx, sr);
  appendRect(out, "class=\"frame\"", kLeft, kRowTop, kRight, kRowBottom);
  out += "</g>\n";

  for (std::int64_t i = 0; i < x.ticks; ++i)
    appendText(out, sx(x.tick(i)), kRowBottom + 16, "text-anchor=\"middle\"", x.label(i));
  appendText(out, (kLeft + kRight) / 2, kRowBottom + 36, "text-anchor=\"middle\"",
             "look-up value of the row / key of the beam entry");
  appendText(out, 20, (kFactorTop + kFactorBottom) / 2,
             "text-anchor=\"middle\" transform=\"rotate(-90 20 " + pixelText((kFactorTop + kFactorBottom) / 2) + ")\"",
             "beam factor");
  appendText(out, 20, (kRowTop + kRowBottom) / 2,
             "text-anchor=\"middle\" transform=\"rotate(-90 20 " + pixelText((kRowTop + kRowBottom) / 2) + ")\"",
             "rows per " + decimalText(histogram.width.mantissa, histogram.width.exponent));
  double noteY = kRowBottom + 62;
  if (notDrawn > 0) {
    appendText(out, kLeft, noteY, "",
               counted(notDrawn, "row", "rows") + " with a NaN or infinite look-up value not drawn");
    noteY += 16;
  }
  if (!marks)
    appendText(out, kLeft, noteY, "",
               "beam entries not marked: " + std::to_string(input.entries.size() + input.unreadable.size()) +
                   " are more than " + std::to_string(kMarkedEntries));
  out += "</svg>\n";
  return out;
}

}  // namespace beamcorr::driver
