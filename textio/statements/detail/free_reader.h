// SPDX-License-Identifier: MIT
// free_reader.h - the reader of one free-format read statement.
//
// A Reader lives for one statement, on the stack. It owns what is the
// reader's own: the current record (a view into the channel's read-ahead
// buffer, or the in-memory variable) and its cursor, the records that follow
// (a channel's next record is fetched only when a value is sought past the
// end of the current one), the blanks and commas between values and the comma
// rule, the slash, repeat counts, and character values (a quoted value is
// copied into the 2049-character value buffer, possibly over records).
// Numeric values are scanned where they stand (number_token.h) and converted
// from their token (free_format_number.h); in a channel's records, which have
// a space behind them (ChannelRecord), without tests for the record's end.
//
// run serves the items in order and returns 0 or the statement's error
// number; the caller turns that into the outcome (free_format.h). The loop
// over the elements of a numeric item is the reader's inner loop: pass over
// blanks and commas (the comma rule included) and the end of a channel's
// record, scan one token, convert it, store it. The end of an in-memory
// record, a slash, a pending repeat count or slash, a value that is not of
// the common shape (number_token.h) or a scanning error leave it for the rules
// that decide them.
//
// A pending value (r*c) stays valid while its count is served, as no record
// is fetched meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/channels/record_channel.h"
#include "textio/statements/detail/number_token.h"
#include "textio/statements/free_format.h"

namespace beamcorr::textio::detail {

class Reader {
 public:
  // A read from a character variable in memory, the only record.
  explicit Reader(std::string_view memory) : fromChannel_(false) { enter(memory); }
  // A channel statement whose first record is already fetched.
  Reader(int channel, ChannelRecord record) : channel_(channel), fromChannel_(true) { enter(record.text()); }

  int run(std::span<const FreeItem> items);

 private:
  enum class Last : std::uint8_t { none, comma, value };
  using Kind = FreeItem::Kind;

  // A value found for an item.
  struct Value {
    enum class Kind : std::uint8_t { quoted, undelimited, numeric };
    Kind kind;
    std::string_view text;
    NumberToken token;  // numeric only
  };

  void enter(std::string_view record) {
    begin_ = at_ = record.data();
    end_ = at_ + record.size();
  }
  // Blanks between values: space, tab, LF, and CR in channel records only.
  bool isBlank(char c) const {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((blanks_ >> u) & 1) != 0;
  }

  // The inner loop's answer when it stops short of an error or the last element.
  static constexpr int kNotPlain = -1;
  template <Guard guard, typename Element>
  int plainElements(const char*& p, Element* first, std::size_t count, std::size_t& done, NumberToken& other);
  template <Guard guard>
  int plainItems(const char*& p, const FreeItem*& item, const FreeItem* end, std::size_t& done, NumberToken& other);
  int otherValue(Kind kind, void* target, const NumberToken& token);
  int serve(Kind kind, void* target, std::size_t length);
  bool commaEndsValue(const char* comma) const;
  int fetch();
  int valueAt(Kind kind, void* target, std::size_t length, const NumberToken& token);
  int repeat(const NumberToken& count, Kind kind, void* target, std::size_t length);
  int scanValue(Kind kind, void* target, const NumberToken& token, Value& value);
  int refusedStart(Kind kind, void* target, const char* text, const char* end) const;
  int quoted(char delimiter, Value& value);
  int assign(Kind kind, void* target, std::size_t length, const Value& value) const;

  const char* begin_ = nullptr;  // the start of the current record
  const char* at_ = nullptr;     // the cursor
  const char* end_ = nullptr;    // the end of the current record
  int channel_ = kInternalChannel;
  bool fromChannel_;
  std::uint64_t blanks_ = (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') | (std::uint64_t{1} << '\n') |
                          (fromChannel_ ? std::uint64_t{1} << '\r' : 0);
  bool slash_ = false;
  bool pendingNull_ = false;
  Last earlier_ = Last::none;  // what the statement's earlier records ended with
  std::int32_t repeatLeft_ = 0;
  Value pending_;
  char buffer_[kFreeValueLimit];
};

}  // namespace beamcorr::textio::detail
