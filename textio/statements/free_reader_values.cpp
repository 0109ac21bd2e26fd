// SPDX-License-Identifier: MIT
// free_reader_values.cpp - implements detail/free_reader.h: a value once found
// at the cursor: repeat counts, character values (quoted and undelimited),
// the starts a numeric item refuses, and assignment to the item.
#include <cstring>

#include "textio/messages/io_messages.h"
#include "textio/statements/detail/free_format_number.h"
#include "textio/statements/detail/free_reader.h"

namespace beamcorr::textio::detail {
namespace {

bool isLogicalLetter(char c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }
// A slash is an ordinary character of a character value: file names are
// typed with it as the path separator.
bool endsUndelimited(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '\0'; }

// The count of r*c or r*: the scanner stops every value at an asterisk and
// says so in the token; a count is a token of unsigned digits alone that
// stopped there. Any other token that stopped at an asterisk is an error.
bool isRepeatCount(const NumberToken& token, const char* text) {
  return token.error == 0 && token.atAsterisk && isDigitsOnly(token) && isDigit(*text);
}

}  // namespace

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
    if (at_ != end_ && *at_ != '/') ++at_;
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
