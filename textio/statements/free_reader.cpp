// SPDX-License-Identifier: MIT
// free_reader.cpp - implements detail/free_reader.h: the items of one
// free-format read statement, served from the records in turn: the inner loop
// over numeric values, the separators, records and slash (the rules of a
// value once found are in free_reader_values.cpp).
#include "textio/statements/detail/free_reader.h"

#include <type_traits>

#include "textio/hints/compiler_hints.h"
#include "textio/messages/io_messages.h"
#include "textio/statements/detail/free_format_number.h"

namespace beamcorr::textio::detail {
namespace {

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

}  // namespace

// The inner loop: serves the elements of one numeric item from element
// `done` on, with the cursor `p` in a register, while what it meets is
// common: blanks, a comma (commaEndsValue), the end of a channel's record
// (the values go on in the next record) and values of the common shape,
// which end at a space, tab or comma (passed over with the value: a comma
// right behind a value ends it) or at the record's end. Returns
// 0 when every element is served, an error of a conversion or of fetching a
// record, or kNotPlain with `done` the element it stopped at and `p` on the
// end of an in-memory record or on the value scanned into `other`.
template <Guard guard, typename Element>
BEAMCORR_ALWAYS_INLINE inline int Reader::plainElements(const char*& p, Element* const first, std::size_t count,
                                                        std::size_t& done, NumberToken& other) {
  Element* element = first + done;
  Element* const last = first + count;
  if (element == last) return 0;
  const char* end = end_;
  for (;;) {
    while (p != end && *p == ' ') ++p;
    if (p == end) {
      // The values go on in the next record of a channel; an in-memory
      // record is the only one (its end is left to the general rules).
      if (guard == Guard::blankBefore || !fromChannel_) break;
      if (int e = fetch()) return e;
      p = at_;
      end = end_;
      continue;
    }
    // Blanks and the comma stand below '-'; so does '+', which starts a value.
    if (static_cast<unsigned char>(*p) < '-') {
      if (*p == ',') {
        const bool null = !commaEndsValue(p);
        ++p;
        if (null && ++element == last) return 0;
        continue;
      }
      if (isBlank(*p)) {
        ++p;
        continue;
      }
    }
    const char* const value = p;
    // The fast conversion stays with the token in registers; the exact one
    // takes a copy in `other`.
    bool exactly = false;
    const bool common = scanNumber<guard>(
        value, end,
        [&](const NumberToken& token) {
          p = value + token.length;
          if (guard == Guard::blankBefore || p != end) ++p;
          if (!convertFast(token, *element)) {
            other = token;
            exactly = true;
          }
        },
        other);
    if (!common) break;
    if (exactly)
      if (int e = convertExactly(other, value, *element)) return e;
    if (++element == last) return 0;
  }
  done = static_cast<std::size_t>(element - first);
  return kNotPlain;
}

// The inner loop over the numeric items from `item` on. Returns 0 when every
// item is served, the error of a conversion, or kNotPlain where an element
// needs more than the common path (or at a character item).
template <Guard guard>
BEAMCORR_ALWAYS_INLINE inline int Reader::plainItems(const char*& p, const FreeItem*& item, const FreeItem* const end,
                                                     std::size_t& done, NumberToken& other) {
  for (; item != end; ++item, done = 0) {
    int stop = kNotPlain;
    if (item->kind == Kind::integer)
      stop = plainElements<guard>(p, static_cast<std::int32_t*>(item->target), item->count, done, other);
    else if (item->kind == Kind::real)
      stop = plainElements<guard>(p, static_cast<float*>(item->target), item->count, done, other);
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
      NumberToken other{};  // written by the scan that stops the inner loop, if any
      const char* p = at_;
      int stop;
      // A channel's records have a space behind them (ChannelRecord); an
      // in-memory record may end with one.
      if (fromChannel_) stop = plainItems<Guard::spaceBehind>(p, item, end, done, other);
      else if (p != end_ && end_[-1] == ' ') stop = plainItems<Guard::blankBefore>(p, item, end, done, other);
      else stop = plainItems<Guard::none>(p, item, end, done, other);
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
      const char* const text = at_;
      at_ += token.length;
      if (kind == Kind::integer) return convertInteger(token, text, *static_cast<std::int32_t*>(target));
      return convertReal(token, text, *static_cast<float*>(target));
    }
    const char c = *at_;
    if (!isBlank(c) && c != ',' && c != '/') return valueAt(kind, target, 0, token);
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
    const bool separator = commaEndsValue(at_);
    ++at_;
    if (!separator) return 0;  // a null value
  }
  if (*at_ == '/' && kind != Kind::character) {
    slash_ = true;
    return 0;
  }
  return valueAt(kind, target, length, scanNumber(at_, end_));
}

// The comma rule: a comma ends the value before it when the last non-blank
// character before it in the statement is not a comma; otherwise (after a
// comma, or at the statement's start) it is a null value. The look back goes
// over blanks to the start of the record, and beyond it to what the earlier
// records of the statement ended with.
bool Reader::commaEndsValue(const char* comma) const {
  const char* q = comma;
  while (q != begin_ && isBlank(q[-1])) --q;
  if (q != begin_) return q[-1] != ',';
  return earlier_ == Last::value;
}

int Reader::fetch() {
  if (!fromChannel_) {
    enter({});
    return kEndOfFile;
  }
  // What the record left ends with, for the comma rule in the next one.
  const char* q = end_;
  while (q != begin_ && isBlank(q[-1])) --q;
  if (q != begin_) earlier_ = q[-1] == ',' ? Last::comma : Last::value;
  ChannelRecord record;
  const int error = readRecord(channel_, RecordMode::freeFormat, record);
  enter(record.text());
  return error;
}

}  // namespace beamcorr::textio::detail
