// SPDX-License-Identifier: MIT
// free_format.cpp - the free-format reader and writer.
//
// One Reader lives for one statement, on the stack: the current record (a
// view into the channel's read-ahead buffer, or the in-memory variable), a
// cursor, the role of the last non-blank character met (for the comma rule),
// the slash flag, a pending repeat count and the 2049-character value buffer
// for quoted values. Numeric and undelimited values are used where they stand
// in the record; a record is fetched only when a value is sought past its end,
// so a pending value is still valid while its repeat count is served.
//
// Most statements hold nothing but short decimals separated by blanks.
// servePlain takes those first, without a Reader; at the first element whose
// value is anything else (or lies beyond the record) the Reader takes over
// from there, in the state the general path would have reached: the cursor
// after the last value, that value the last thing met, no slash, no repeat.
#include "textio/statements/free_format.h"

#include <cstring>
#include <string>

#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"
#include "textio/numbers/short_decimal.h"
#include "textio/statements/detail/free_format_number.h"

namespace beamcorr::textio {
namespace {

constexpr std::string_view kInternalReadName = "Internal List-Directed Read";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLogicalLetter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }
// A slash is an ordinary character of a character value: file names are
// typed with it as the path separator.
bool endsUndelimited(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '\0'; }

// A value found for an item.
struct Value {
  enum class Kind : std::uint8_t { quoted, undelimited, numeric };
  Kind kind = Kind::numeric;
  std::string_view text;
  detail::NumberToken token;  // numeric only
};

std::size_t elementSize(FreeItem::Kind kind) {
  return kind == FreeItem::Kind::integer ? sizeof(std::int32_t) : sizeof(float);
}

// How far servePlain got: the items before `item` and the elements of `item`
// before `element` are served, the cursor stands at `pos` of the record.
struct Progress {
  std::size_t item = 0;
  std::size_t element = 0;
  std::size_t pos = 0;
  bool served = false;  // a value was read: the comma rule looks back at it
};

template <bool BlankEnded>
bool scan(std::string_view rest, detail::ShortDecimal& value) {
  return BlankEnded ? detail::scanShortDecimalBlankEnded(rest, value) : detail::scanShortDecimal(rest, value);
}

template <bool FromChannel, bool BlankEnded>
bool servePlain(std::string_view record, std::span<const FreeItem> items, Progress& at);

// servePlain for the record at hand.
template <bool FromChannel>
bool servePlainRecord(std::string_view record, std::span<const FreeItem> items, Progress& at) {
  if (!record.empty() && record.back() == ' ') return servePlain<FromChannel, true>(record, items, at);
  return servePlain<FromChannel, false>(record, items, at);
}

// Skips the blanks from p on: space, tab, LF, and CR in channel records.
template <bool FromChannel>
const char* skipBlanks(const char* p, const char* end) {
  for (; p != end; ++p) {
    const char c = *p;
    if (c == ' ') continue;
    if (static_cast<unsigned char>(c) > ' ' || !(c == '\t' || c == '\n' || (FromChannel && c == '\r'))) break;
  }
  return p;
}

// Stores one short decimal into an element of a numeric item.
bool store(const detail::ShortDecimal& value, std::int32_t& element) { return detail::shortInteger(value, element); }
bool store(const detail::ShortDecimal& value, float& element) { return detail::shortReal(value, element); }

// The elements of one numeric item from p on; returns how many were served
// (all when every value is plain) and leaves p behind the last of them.
template <bool FromChannel, bool BlankEnded, typename Element>
std::size_t plainElements(const char*& p, const char* end, Element* elements, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char* const at = skipBlanks<FromChannel>(p, end);
    detail::ShortDecimal value;
    if (at == end || !scan<BlankEnded>(std::string_view(at, static_cast<std::size_t>(end - at)), value) ||
        !store(value, elements[i])) {
      p = at;
      return i;
    }
    p = at + value.length;
  }
  return count;
}

// Serves numeric elements while each value, after blanks within `record`, is
// one that scanShortDecimal takes and shortInteger or shortReal stores;
// returns whether every item was served. BlankEnded: the record's last
// character is a space.
template <bool FromChannel, bool BlankEnded>
bool servePlain(std::string_view record, std::span<const FreeItem> items, Progress& at) {
  const char* const data = record.data();
  const char* const end = data + record.size();
  const char* p = data;
  bool served = false;
  std::size_t k = 0;
  for (; k < items.size(); ++k) {
    const FreeItem& item = items[k];
    if (item.kind == FreeItem::Kind::character) break;
    const std::size_t done =
        item.kind == FreeItem::Kind::integer
            ? plainElements<FromChannel, BlankEnded>(p, end, static_cast<std::int32_t*>(item.target), item.count)
            : plainElements<FromChannel, BlankEnded>(p, end, static_cast<float*>(item.target), item.count);
    served = served || done > 0;
    if (done < item.count) {
      at = {k, done, static_cast<std::size_t>(p - data), served};
      return false;
    }
  }
  at = {k, 0, static_cast<std::size_t>(p - data), served};
  return k == items.size();
}

class Reader {
 public:
  explicit Reader(std::string_view memory) : record_(memory), fromChannel_(false) {}
  // A channel statement whose first record is already fetched.
  Reader(int channel, std::string_view record) : record_(record), channel_(channel), fromChannel_(true) {}

  // Serves the items from where servePlain stopped.
  int run(std::span<const FreeItem> items, const Progress& from) {
    pos_ = from.pos;
    last_ = from.served ? Last::value : Last::none;
    std::size_t first = from.element;
    for (std::size_t k = from.item; k < items.size(); ++k, first = 0) {
      const FreeItem& item = items[k];
      if (item.kind == FreeItem::Kind::character) {
        if (int e = serve(item.kind, item.target, item.count)) return e;
        continue;
      }
      const std::size_t size = elementSize(item.kind);
      char* element = static_cast<char*>(item.target) + first * size;
      for (std::size_t i = first; i < item.count; ++i, element += size)
        if (int e = serve(item.kind, element, 0)) return e;
    }
    return 0;
  }

 private:
  enum class Last : std::uint8_t { none, comma, value };

  bool isBlank(char c) const { return c == ' ' || c == '\t' || c == '\n' || (c == '\r' && fromChannel_); }

  int fetch() {
    pos_ = 0;
    if (!fromChannel_) {
      record_ = {};
      return kEndOfFile;
    }
    return readRecord(channel_, RecordMode::freeFormat, record_);
  }

  // Skips blanks, over record ends; leaves the cursor on a non-blank.
  int seek() {
    for (;;) {
      while (pos_ < record_.size() && isBlank(record_[pos_])) ++pos_;
      if (pos_ < record_.size()) return 0;
      if (int e = fetch()) return e;
    }
  }

  // One item (one element of a run).
  int serve(FreeItem::Kind kind, void* target, std::size_t length) {
    if (slash_) return 0;
    if (repeatLeft_ > 0) {
      --repeatLeft_;
      return pendingNull_ ? 0 : assign(kind, target, length, pending_);
    }
    char c;
    for (;;) {
      if (int e = seek()) return e;
      c = record_[pos_];
      if (c != ',') break;
      const bool separator = last_ == Last::value;
      ++pos_;
      last_ = Last::comma;
      if (!separator) return 0;  // a null value
    }
    if (c == '/' && kind != FreeItem::Kind::character) {
      slash_ = true;
      return 0;
    }
    last_ = Last::value;
    if (kind != FreeItem::Kind::character && shortNumber(kind, target)) return 0;

    std::size_t digits = pos_;
    while (digits < record_.size() && isDigit(record_[digits])) ++digits;
    if (digits > pos_ && digits < record_.size() && record_[digits] == '*') return repeat(kind, target, length, digits);
    Value value;
    if (int e = scan(kind, target, value)) return e;
    return assign(kind, target, length, value);
  }

  // The common numeric value, read and converted in one pass
  // (short_decimal.h); false leaves it, untouched, to the general path.
  bool shortNumber(FreeItem::Kind kind, void* target) {
    detail::ShortDecimal value;
    if (!detail::scanShortDecimal(std::string_view(record_.data() + pos_, record_.size() - pos_), value)) return false;
    const bool stored = kind == FreeItem::Kind::integer
                            ? detail::shortInteger(value, *static_cast<std::int32_t*>(target))
                            : detail::shortReal(value, *static_cast<float*>(target));
    if (stored) pos_ += value.length;
    return stored;
  }

  // r*c or r*: the digits stand at [pos_, star).
  int repeat(FreeItem::Kind kind, void* target, std::size_t length, std::size_t star) {
    std::int64_t count = 0;
    for (std::size_t i = pos_; i < star; ++i) {
      count = count * 10 + (record_[i] - '0');
      if (count > INT32_MAX) return kConversionError;
    }
    if (count == 0) return kSyntaxError;
    pos_ = star + 1;
    repeatLeft_ = static_cast<std::int32_t>(count - 1);
    const bool slashEnds = kind != FreeItem::Kind::character;
    if (pos_ == record_.size() || isBlank(record_[pos_]) || record_[pos_] == ',' ||
        (record_[pos_] == '/' && slashEnds)) {
      pendingNull_ = true;
      if (pos_ < record_.size() && record_[pos_] != '/') {
        if (record_[pos_] == ',') last_ = Last::comma;
        ++pos_;
      }
      return 0;
    }
    pendingNull_ = false;
    if (int e = scan(kind, target, pending_)) return e;
    return assign(kind, target, length, pending_);
  }

  // Reads the value at the cursor (a non-blank that is not a comma, and for a
  // numeric item not a slash).
  int scan(FreeItem::Kind kind, void* target, Value& value) {
    const char c = record_[pos_];
    if (c == '\'' || c == '"') {
      if (kind != FreeItem::Kind::character) return kConversionError;
      return quoted(c, value);
    }
    if (kind == FreeItem::Kind::character) {
      std::size_t end = pos_;
      while (end < record_.size() && !endsUndelimited(record_[end])) ++end;
      if (end - pos_ > kFreeValueLimit) return kSyntaxError;
      value.kind = Value::Kind::undelimited;
      value.text = record_.substr(pos_, end - pos_);
      pos_ = end;
      return 0;
    }
    const std::string_view rest = record_.substr(pos_);
    if (int e = numericStart(kind, target, rest)) return e;
    value.kind = Value::Kind::numeric;
    value.token = detail::scanNumber(rest);
    if (value.token.error) return value.token.error;
    if (value.token.length < rest.size() && rest[value.token.length] == '*') return kSyntaxError;
    value.text = rest.substr(0, value.token.length);
    pos_ += value.token.length;
    return 0;
  }

  // What a numeric item makes of the first characters of a value: logical
  // values and parentheses are refused here.
  int numericStart(FreeItem::Kind kind, void* target, std::string_view text) const {
    const char c = text[0];
    const bool pointLogical = c == '.' && text.size() > 1 && isLogicalLetter(text[1]);
    if (isLogicalLetter(c) || pointLogical) {
      if (fromChannel_) return kConversionError;
      if (!pointLogical) return kSyntaxError;
      if (kind == FreeItem::Kind::integer) *static_cast<std::int32_t*>(target) = 0;
      else *static_cast<float*>(target) = 0.0f;
      return kConversionError;
    }
    if (c == '(' || c == ')') return kSyntaxError;
    return 0;
  }

  // A quoted value, possibly over record ends, into the value buffer.
  int quoted(char delimiter, Value& value) {
    std::size_t length = 0;
    ++pos_;
    for (;;) {
      if (pos_ == record_.size()) {
        if (fetch()) return kSyntaxError;
        continue;
      }
      char c = record_[pos_++];
      if (c == delimiter) {
        if (pos_ == record_.size() || record_[pos_] != delimiter) break;
        ++pos_;
      }
      if (length == kFreeValueLimit) return kSyntaxError;
      buffer_[length++] = c;
    }
    value.kind = Value::Kind::quoted;
    value.text = std::string_view(buffer_, length);
    return 0;
  }

  int assign(FreeItem::Kind kind, void* target, std::size_t length, const Value& value) const {
    if (kind == FreeItem::Kind::character) {
      char* item = static_cast<char*>(target);
      const std::size_t n = value.text.size() < length ? value.text.size() : length;
      if (n > 0) std::memcpy(item, value.text.data(), n);
      std::memset(item + n, ' ', length - n);
      return 0;
    }
    if (value.kind == Value::Kind::quoted) return kConversionError;
    detail::NumberToken token = value.token;
    if (value.kind == Value::Kind::undelimited) {
      // A character value repeated into a numeric item.
      if (int e = numericStart(kind, target, value.text)) return e;
      token = detail::scanNumber(value.text);
      if (token.error) return token.error;
      if (token.length != value.text.size()) return kSyntaxError;
    }
    if (kind == FreeItem::Kind::integer)
      return detail::convertInteger(value.text, token, *static_cast<std::int32_t*>(target));
    return detail::convertReal(value.text, token, *static_cast<float*>(target));
  }

  std::string_view record_;
  std::size_t pos_ = 0;
  int channel_ = kInternalChannel;
  bool fromChannel_;
  bool slash_ = false;
  bool pendingNull_ = false;
  Last last_ = Last::none;
  std::int32_t repeatLeft_ = 0;
  Value pending_;
  char buffer_[kFreeValueLimit];
};

int outcome(int error, bool handlesErrors, bool handlesEndOfFile, int channel) {
  if (error == 0) return 0;
  if (error == kEndOfFile) {
    if (handlesEndOfFile) return -1;
  } else if (handlesErrors) {
    return error;
  }
  if (channel == kInternalChannel) fatalIoError(error, kInternalChannel, kInternalReadName);
  fatalChannelError(error, channel);
}

}  // namespace

int readFree(int channel, std::span<const FreeItem> items, bool handlesErrors, bool handlesEndOfFile) {
  std::string_view record;
  int error = readRecord(channel, RecordMode::freeFormat, record);
  if (Progress at; error == 0 && !servePlainRecord<true>(record, items, at))
    error = Reader(channel, record).run(items, at);
  return outcome(error, handlesErrors, handlesEndOfFile, channel);
}

int readFreeFromMemory(std::string_view record, std::span<const FreeItem> items, bool handlesErrors,
                       bool handlesEndOfFile) {
  int error = 0;
  if (Progress at; !servePlainRecord<false>(record, items, at)) error = Reader(record).run(items, at);
  return outcome(error, handlesErrors, handlesEndOfFile, kInternalChannel);
}

void writeFree(int channel, std::string_view value) {
  char line[512];
  int failure;
  if (value.size() < sizeof line) {
    line[0] = ' ';
    if (!value.empty()) std::memcpy(line + 1, value.data(), value.size());
    failure = writeRecord(channel, std::string_view(line, value.size() + 1));
  } else {
    failure = writeRecord(channel, " " + std::string(value));
  }
  if (failure != 0) fatalChannelError(failure, channel);
}

}  // namespace beamcorr::textio
