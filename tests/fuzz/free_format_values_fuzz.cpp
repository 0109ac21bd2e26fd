// SPDX-License-Identifier: MIT
// Fuzz target: the values of free-format read statements against a plain
// reading of the same text. The reference below is written for this target
// alone and shares no code with the reader: it knows the shapes values
// usually take (decimal numbers with an optional exponent, separated by
// blanks, tabs and commas, nulls, a slash, values continued on the next
// record) and converts reals with the big-integer rounding of
// binary32_reference.h. Where it meets anything else (repeat counts,
// quotes, special forms, a real-form value for an integer item, ...) it
// stops judging, and the values read up to there are still compared.
//
// Input: byte 0 chooses the source (its value % 3: 0 the text in memory as
// it stands, 1 in memory with a blank behind it as a block line is read, 2 a
// file on channel 2 read statement after statement to its end) and the item
// list ((value / 3) % 6, kShapes); the rest is the text. Both outcome flags
// are set, so every outcome is a status.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binary32_reference.h"
#include "fuzz_support.h"
#include "textio/channels/record_channel.h"

namespace {

using namespace beamcorr;

// An item list: each entry an item, integer or real, of `count` elements.
struct ItemShape {
  bool integer;
  std::size_t count;
};
using Shape = std::vector<ItemShape>;
const std::array<Shape, 6> kShapes = {{
    {{true, 1}, {true, 1}, {true, 1}, {false, 7}},  // the block line
    {{false, 2}},                                   // the beam entry
    {{false, 1}, {false, 1}},
    {{false, 3}},
    {{true, 1}, {false, 2}},
    {{true, 1}, {true, 1}, {true, 1}},
}};

// Every element's value as bits: a float's pattern, or an integer's.
constexpr std::uint32_t kOld = 0xC0E00000;  // -7.0f, and an integer nobody reads

// What the reference expects of one statement.
struct Expected {
  std::vector<std::uint32_t> values;  // per element
  std::size_t judged = 0;             // elements whose value is known
  int status = 0;
  bool whole = true;  // the status and every element are known
};

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// A value's text in the shapes the reference knows:
// [sign] digits [. [digits]] | [sign] . digits, then optionally an exponent
// letter with an optional sign and optional digits, or a sign and digits.
struct Number {
  bool negative = false;
  bool realForm = false;
  std::string digits;  // the mantissa's digits without the point
  std::int64_t exponent = 0;
};

std::optional<Number> parseNumber(std::string_view t) {
  Number n;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) n.negative = t[i++] == '-';
  std::size_t fraction = 0;
  while (i < t.size() && isDigitChar(t[i])) n.digits += t[i++];
  if (i < t.size() && t[i] == '.') {
    n.realForm = true;
    ++i;
    while (i < t.size() && isDigitChar(t[i])) {
      n.digits += t[i++];
      ++fraction;
    }
  }
  if (n.digits.empty()) return std::nullopt;
  std::int64_t written = 0;
  if (i < t.size()) {
    const char c = t[i];
    const bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
    if (!letter && c != '+' && c != '-') return std::nullopt;
    n.realForm = true;
    if (letter) ++i;
    bool negative = false;
    const bool sign = i < t.size() && (t[i] == '+' || t[i] == '-');
    if (sign) negative = t[i++] == '-';
    const std::size_t first = i;
    while (i < t.size() && isDigitChar(t[i])) {
      if (i - first >= 9) return std::nullopt;  // an exponent the reference does not clamp
      written = written * 10 + (t[i++] - '0');
    }
    if (i != t.size()) return std::nullopt;
    if (i == first && sign) return std::nullopt;  // "1E+", "1-": no digit after the last sign
    if (negative) written = -written;
  }
  n.exponent = written - static_cast<std::int64_t>(fraction);
  return n;
}

// Sets `bits` and returns the status of the value for its element.
std::optional<int> convert(const Number& n, bool integer, std::uint32_t& bits) {
  if (integer) {
    if (n.realForm) return std::nullopt;
    const std::size_t first = std::min(n.digits.find_first_not_of('0'), n.digits.size());
    const std::string_view significant = std::string_view(n.digits).substr(first);
    std::int64_t magnitude = 0;
    if (significant.size() > 10) magnitude = std::int64_t{1} << 40;
    else
      for (char c : significant) magnitude = magnitude * 10 + (c - '0');
    if (magnitude > (n.negative ? 2147483648 : 2147483647)) {
      bits = 0;
      return textio::kConversionError;
    }
    bits = static_cast<std::uint32_t>(n.negative ? -magnitude : magnitude);
    return 0;
  }
  if (n.digits.size() > 400) return std::nullopt;
  const auto result = binary32_reference::nearestBinary32(n.digits, n.exponent, n.negative);
  bits = result.bits;
  return result.overflow ? textio::kConversionError : 0;
}

// A plain reading of one statement from records[record] on; `record` is left
// on the last record the statement used. An in-memory record is the only one.
class PlainStatement {
 public:
  PlainStatement(const std::vector<std::string_view>& records, std::size_t& record, bool channel)
      : records_(records), record_(record), channel_(channel) {}

  Expected read(const Shape& shape) {
    Expected out;
    for (const ItemShape& item : shape) out.values.insert(out.values.end(), item.count, kOld);
    if (record_ == records_.size()) {
      out.status = -1;
      return out;
    }
    text_ = records_[record_];
    std::size_t element = 0;
    for (const ItemShape& item : shape) {
      for (std::size_t k = 0; k < item.count; ++k, ++element) {
        out.judged = element;
        const Found found = slash_ ? Found::slash : seek();
        if (found == Found::end) {
          out.status = -1;
          return out;
        }
        if (found == Found::value) {
          std::size_t stop = at_;
          while (stop < text_.size() && !endsValue(text_[stop])) ++stop;
          const std::optional<Number> number = parseNumber(text_.substr(at_, stop - at_));
          const bool unknownStop = stop < text_.size() && (text_[stop] == '*' || text_[stop] == ')');
          std::optional<int> status;
          if (number && !unknownStop) status = convert(*number, item.integer, out.values[element]);
          if (!status) {
            out.whole = false;
            return out;
          }
          last_ = Last::value;
          at_ = stop;
          if (*status != 0) {
            out.status = *status;
            out.judged = element + 1;
            return out;
          }
        }
        if (found == Found::slash) slash_ = true;
      }
    }
    out.judged = element;
    return out;
  }

 private:
  enum class Found { value, null, slash, end };
  enum class Last { none, comma, value };

  bool blank(char c) const { return c == ' ' || c == '\t' || c == '\n' || (channel_ && c == '\r'); }
  static bool endsValue(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == ')' || c == '*'; }

  // Passes over blanks, record ends and separating commas to what the
  // element gets.
  Found seek() {
    for (;;) {
      while (at_ < text_.size() && blank(text_[at_])) ++at_;
      if (at_ == text_.size()) {
        if (!channel_ || record_ + 1 == records_.size()) return Found::end;
        text_ = records_[++record_];
        at_ = 0;
        continue;
      }
      if (text_[at_] == '/') return Found::slash;
      if (text_[at_] != ',') return Found::value;
      ++at_;
      const bool separator = last_ == Last::value;
      last_ = Last::comma;
      if (!separator) return Found::null;
    }
  }

  const std::vector<std::string_view>& records_;
  std::size_t& record_;
  const bool channel_;
  std::string_view text_;
  std::size_t at_ = 0;
  Last last_ = Last::none;
  bool slash_ = false;
};

// The records of a file as a channel delivers them to a free-format read:
// split at LF, every CR before the LF removed, a last line without LF kept.
std::vector<std::string_view> recordsOf(std::string_view file) {
  std::vector<std::string_view> records;
  while (!file.empty()) {
    const std::size_t lf = file.find('\n');
    std::string_view line = file.substr(0, lf);
    file.remove_prefix(lf == std::string_view::npos ? file.size() : lf + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    records.push_back(line);
  }
  return records;
}

// The items of a shape, each in a heap block of exactly its size.
class Items {
 public:
  explicit Items(const Shape& shape) {
    for (const ItemShape& item : shape) {
      blocks_.push_back(std::make_unique<std::uint32_t[]>(item.count));
      void* target = blocks_.back().get();
      if (item.integer) items_.push_back(textio::FreeItem::integer(static_cast<std::int32_t*>(target)));
      else items_.push_back(textio::FreeItem::reals(static_cast<float*>(target), item.count));
      counts_.push_back(item.count);
    }
  }
  void fill() {
    for (std::size_t i = 0; i < blocks_.size(); ++i) std::fill_n(blocks_[i].get(), counts_[i], kOld);
  }
  std::span<const textio::FreeItem> items() const { return items_; }
  std::vector<std::uint32_t> values() const {
    std::vector<std::uint32_t> all;
    for (std::size_t i = 0; i < blocks_.size(); ++i)
      all.insert(all.end(), blocks_[i].get(), blocks_[i].get() + counts_[i]);
    return all;
  }

 private:
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::vector<textio::FreeItem> items_;
  std::vector<std::size_t> counts_;
};

void compare(const Items& items, int status, const Expected& expected) {
  const std::vector<std::uint32_t> values = items.values();
  const std::size_t judged = expected.whole ? values.size() : expected.judged;
  for (std::size_t i = 0; i < judged; ++i) fuzz::require(values[i] == expected.values[i], "a value differs");
  if (expected.whole) fuzz::require(status == expected.status, "the status differs");
}

const fuzz::ScratchFolder& folder() {
  static const fuzz::ScratchFolder f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const unsigned source = data[0] % 3u;
  const Shape& shape = kShapes[(data[0] / 3u) % kShapes.size()];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Items items(shape);

  if (source < 2) {
    const std::size_t length = text.size() + (source == 1 ? 1 : 0);
    auto record = std::make_unique<char[]>(length);
    std::copy(text.begin(), text.end(), record.get());
    if (source == 1) record[length - 1] = ' ';
    const std::string_view memory(record.get(), length);
    items.fill();
    const int status = textio::readFreeFromMemory(memory, items.items(), true, true);
    std::size_t at = 0;
    compare(items, status, PlainStatement({memory}, at, false).read(shape));
    return 0;
  }

  // A record of Ctrl-Z alone reads as end of file; the plain reading leaves those files alone.
  if (text.find('\x1a') != std::string_view::npos) return -1;
  const std::string file = folder().file("values.dat");
  fuzz::writeWholeFile(file, text);
  textio::resetChannels();
  fuzz::require(textio::connect(textio::kBeamChannel, fuzz::nameField(file)) == 0, "connect");
  const std::vector<std::string_view> records = recordsOf(text);
  for (std::size_t record = 0; record <= records.size(); ++record) {
    items.fill();
    const int status = textio::readFree(textio::kBeamChannel, items.items(), true, true);
    const Expected expected = PlainStatement(records, record, true).read(shape);
    compare(items, status, expected);
    if (!expected.whole || status == -1) break;
  }
  textio::resetChannels();
  return 0;
}
