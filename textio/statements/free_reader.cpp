// SPDX-License-Identifier: MIT
// free_reader.cpp - implements detail/free_reader.h: the items of one
// free-format read statement, served from the records in turn.
#include "textio/statements/detail/free_reader.h"

#include <cstring>
#include <type_traits>

#include "textio/messages/io_messages.h"
#include "textio/statements/detail/free_format_number.h"

namespace beamcorr::textio::detail {
namespace {

bool isLogicalLetter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }
// A slash is an ordinary character of a character value: file names are
// typed with it as the path separator.
bool endsUndelimited(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '\0'; }

void* elementAt(const FreeItem& item, std::size_t index) {
  if (item.kind == FreeItem::Kind::integer) return static_cast<std::int32_t*>(item.target) + index;
  return static_cast<float*>(item.target) + index;
}

int convertExactly(const NumberToken& token, const char* text, std::int32_t& item) {
  return convertIntegerExactly(token, text, item);
}
int convertExactly(const NumberToken& token, const char* text, float& item) {
  return convertRealExactly(token, text, item);
}

// The count of r*c or r*: the scanner stops every value at an asterisk and
// says so in the token; a count is a token of unsigned digits alone that
// stopped there. Any other token that stopped at an asterisk is an error.
bool isRepeatCount(const NumberToken& token, const char* text) {
  return token.error == 0 && token.atAsterisk && isDigitsOnly(token) && isDigit(*text);
}

}  // namespace

// The inner loop: serves the elements of one numeric item from element
// `done` on while their values, after spaces, have the common shape, with the
// cursor `p` in a register. Returns 0 when every element is served, the error
// of a conversion, or kNotPlain with `done` the element it stopped at and `p`
// on the end of the record or on the value scanned into `other`.
template <bool Guarded, typename Element>
[[gnu::always_inline]] inline int Reader::plainElements(const char*& p, Element* const first, std::size_t count,
                                                        std::size_t& done, NumberToken& other) {
  Element* element = first + done;
  Element* const last = first + count;
  if (element == last) return 0;
  const char* const end = end_;
  for (;;) {
    while (p != end && *p == ' ') ++p;
    if (p == end) break;
    const char* const value = p;
    // The fast conversion stays with the token in registers; the exact one
    // takes a copy in `other`.
    bool exactly = false;
    const bool common = scanNumber<Guarded>(
        value, end,
        [&](const NumberToken& token) {
          p = value + token.length;
          if (!convertFast(token, *element)) {
            other = token;
            exactly = true;
          }
        },
        other);
    if (!common) break;
    if (exactly)
      if (int e = convertExactly(other, value, *element)) return e;
    if (++element == last) {
      last_ = Last::value;
      return 0;
    }
  }
  if (element != first + done) last_ = Last::value;  // a value was served before the stop
  done = static_cast<std::size_t>(element - first);
  return kNotPlain;
}

// The inner loop over the numeric items from `item` on. Returns 0 when every
// item is served, the error of a conversion, or kNotPlain where an element
// needs more than the common path (or at a character item).
template <bool Guarded>
[[gnu::always_inline]] inline int Reader::plainItems(const char*& p, const FreeItem*& item, const FreeItem* const end,
                                                     std::size_t& done, NumberToken& other) {
  for (; item != end; ++item, done = 0) {
    int stop = kNotPlain;
    if (item->kind == Kind::integer)
      stop = plainElements<Guarded>(p, static_cast<std::int32_t*>(item->target), item->count, done, other);
    else if (item->kind == Kind::real)
      stop = plainElements<Guarded>(p, static_cast<float*>(item->target), item->count, done, other);
    if (stop != 0) return stop;
  }
  return 0;
}

int Reader::run(std::span<const FreeItem> items) {
  const FreeItem* item = items.data();
  const FreeItem* const end = item + items.size();
  std::size_t done = 0;  // the elements of *item already served
  while (item != end) {
    const Kind kind = item->kind;
    if (kind == Kind::character) {
      if (int e = serve(kind, item->target, item->count)) return e;
      ++item;
      continue;
    }
    if (done == item->count) {
      ++item;
      done = 0;
      continue;
    }
    if (!slash_ && repeatLeft_ == 0) {
      NumberToken other;
      const char* p = at_;
      const int stop = p != end_ && end_[-1] == ' ' ? plainItems<true>(p, item, end, done, other)
                                                    : plainItems<false>(p, item, end, done, other);
      at_ = p;
      if (stop != kNotPlain) return stop;
      if (item->kind == Kind::character) continue;
      if (int e = otherValue(item->kind, elementAt(*item, done), other)) return e;
    } else {
      if (int e = serve(kind, elementAt(*item, done), 0)) return e;
    }
    ++done;
  }
  return 0;
}

// The element at which the inner loop stopped, the cursor on the end of the
// record or on the value scanned into `token`.
int Reader::otherValue(Kind kind, void* target, const NumberToken& token) {
  if (at_ != end_) {
    if (token.error == 0 && !token.atAsterisk) {
      last_ = Last::value;
      const char* const text = at_;
      at_ += token.length;
      if (kind == Kind::integer) return convertInteger(token, text, *static_cast<std::int32_t*>(target));
      return convertReal(token, text, *static_cast<float*>(target));
    }
    const char c = *at_;
    if (!isBlank(c) && c != ',' && c != '/') {
      last_ = Last::value;
      return valueAt(kind, target, 0, token);
    }
  }
  return serve(kind, target, 0);
}

// One item, or one element of a numeric item, by the general rules.
int Reader::serve(Kind kind, void* target, std::size_t length) {
  if (slash_) return 0;
  if (repeatLeft_ > 0) {
    --repeatLeft_;
    return pendingNull_ ? 0 : assign(kind, target, length, pending_);
  }
  for (;;) {
    while (at_ != end_ && isBlank(*at_)) ++at_;
    if (at_ == end_) {
      if (int e = fetch()) return e;
      continue;
    }
    if (*at_ != ',') break;
    const bool separator = last_ == Last::value;
    ++at_;
    last_ = Last::comma;
    if (!separator) return 0;  // a null value
  }
  if (*at_ == '/' && kind != Kind::character) {
    slash_ = true;
    return 0;
  }
  last_ = Last::value;
  return valueAt(kind, target, length, scanNumber(at_, end_));
}

int Reader::fetch() {
  if (!fromChannel_) {
    enter({});
    return kEndOfFile;
  }
  std::string_view record;
  const int error = readRecord(channel_, RecordMode::freeFormat, record);
  enter(record);
  return error;
}

// The value at the cursor (a non-blank that is not a comma, and for a numeric
// item not a slash), scanned as `token`.
int Reader::valueAt(Kind kind, void* target, std::size_t length, const NumberToken& token) {
  if (isRepeatCount(token, at_)) return repeat(token, kind, target, length);
  Value value{};
  if (int e = scanValue(kind, target, token, value)) return e;
  return assign(kind, target, length, value);
}

// r*c or r*, the count scanned at the cursor.
int Reader::repeat(const NumberToken& count, Kind kind, void* target, std::size_t length) {
  const std::uint64_t r = integerMagnitude(count, at_);
  if (r > kInt32Limit - 1) return kConversionError;
  if (r == 0) return kSyntaxError;
  at_ += count.length + 1;
  repeatLeft_ = static_cast<std::int32_t>(r - 1);
  const bool slashEnds = kind != Kind::character;
  if (at_ == end_ || isBlank(*at_) || *at_ == ',' || (*at_ == '/' && slashEnds)) {
    pendingNull_ = true;
    if (at_ != end_ && *at_ != '/') {
      if (*at_ == ',') last_ = Last::comma;
      ++at_;
    }
    return 0;
  }
  pendingNull_ = false;
  const NumberToken token = kind == Kind::character ? NumberToken{} : scanNumber(at_, end_);
  if (int e = scanValue(kind, target, token, pending_)) return e;
  return assign(kind, target, length, pending_);
}

// Reads the value at the cursor; `token` is its scan for a numeric item.
int Reader::scanValue(Kind kind, void* target, const NumberToken& token, Value& value) {
  const char c = *at_;
  if (kind == Kind::character) {
    if (c == '\'' || c == '"') return quoted(c, value);
    const char* stop = at_;
    while (stop != end_ && !endsUndelimited(*stop)) ++stop;
    const auto length = static_cast<std::size_t>(stop - at_);
    if (length > kFreeValueLimit) return kSyntaxError;
    value.kind = Value::Kind::undelimited;
    value.text = std::string_view(at_, length);
    at_ = stop;
    return 0;
  }
  if (token.error != 0) {
    if (int e = refusedStart(kind, target, at_, end_)) return e;
    return token.error;
  }
  if (token.atAsterisk) return kSyntaxError;
  value.kind = Value::Kind::numeric;
  value.text = std::string_view(at_, token.length);
  value.token = token;
  at_ += token.length;
  return 0;
}

// What a numeric item makes of a value that starts as no number can: quoted
// values, logical values and parentheses are refused here.
int Reader::refusedStart(Kind kind, void* target, const char* text, const char* end) const {
  const char c = *text;
  if (c == '\'' || c == '"') return kConversionError;
  const bool pointLogical = c == '.' && end - text > 1 && isLogicalLetter(text[1]);
  if (isLogicalLetter(c) || pointLogical) {
    if (fromChannel_) return kConversionError;
    if (!pointLogical) return kSyntaxError;
    if (kind == Kind::integer) *static_cast<std::int32_t*>(target) = 0;
    else *static_cast<float*>(target) = 0.0f;
    return kConversionError;
  }
  if (c == '(' || c == ')') return kSyntaxError;
  return 0;
}

// A quoted value, possibly over record ends, into the value buffer.
int Reader::quoted(char delimiter, Value& value) {
  std::size_t length = 0;
  ++at_;
  for (;;) {
    if (at_ == end_) {
      if (fetch()) return kSyntaxError;
      continue;
    }
    const char c = *at_++;
    if (c == delimiter) {
      if (at_ == end_ || *at_ != delimiter) break;
      ++at_;
    }
    if (length == kFreeValueLimit) return kSyntaxError;
    buffer_[length++] = c;
  }
  value.kind = Value::Kind::quoted;
  value.text = std::string_view(buffer_, length);
  return 0;
}

int Reader::assign(Kind kind, void* target, std::size_t length, const Value& value) const {
  if (kind == Kind::character) {
    char* item = static_cast<char*>(target);
    const std::size_t n = value.text.size() < length ? value.text.size() : length;
    if (n > 0) std::memcpy(item, value.text.data(), n);
    std::memset(item + n, ' ', length - n);
    return 0;
  }
  if (value.kind == Value::Kind::quoted) return kConversionError;
  const char* const text = value.text.data();
  NumberToken token = value.token;
  if (value.kind == Value::Kind::undelimited) {
    // A character value repeated into a numeric item.
    const char* const end = text + value.text.size();
    token = scanNumber(text, end);
    if (token.error != 0) {
      if (int e = refusedStart(kind, target, text, end)) return e;
      return token.error;
    }
    if (token.length != value.text.size()) return kSyntaxError;
  }
  if (kind == Kind::integer) return convertInteger(token, text, *static_cast<std::int32_t*>(target));
  return convertReal(token, text, *static_cast<float*>(target));
}

}  // namespace beamcorr::textio::detail
