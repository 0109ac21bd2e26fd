// SPDX-License-Identifier: MIT
// field_digits.h - writing decimal digits and blanks into fields.
//
// kPowersOfTen holds 10^0 to 10^19, every power of ten below 2^64.
// digitCount gives the number of decimal digits of v (1 for zero).
// eightDigits gives the eight digits of a value below 10^8 as one word of
// ASCII bytes. A FieldBuffer holds the columns of a record or of one field
// with room in front of them, and hands out Fields over its columns; a Field
// is written from its right end to its left by writers that store whole
// blocks of digits or blanks, which may cover up to kFieldSlack bytes in
// front of the text they put: the buffer's room, or columns of the field's
// left neighbour, written later. writeDetached runs a field's writing for a
// caller whose memory has no such room, and copies the field. writeInteger
// is the Iw edit (formatInteger, fixed_field.h), inline so that a width known
// at compile time folds into it.
//
// Used by the rounding (scaled_decimal.h) and the field edits; not a public
// contract.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace beamcorr::textio::detail {

inline constexpr std::uint64_t kPowersOfTen[20] = {1ULL,
                                                   10ULL,
                                                   100ULL,
                                                   1000ULL,
                                                   10000ULL,
                                                   100000ULL,
                                                   1000000ULL,
                                                   10000000ULL,
                                                   100000000ULL,
                                                   1000000000ULL,
                                                   10000000000ULL,
                                                   100000000000ULL,
                                                   1000000000000ULL,
                                                   10000000000000ULL,
                                                   100000000000000ULL,
                                                   1000000000000000ULL,
                                                   10000000000000000ULL,
                                                   100000000000000000ULL,
                                                   1000000000000000000ULL,
                                                   10000000000000000000ULL};

inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// floor(log10 v) + 1. For a bit width b from 1 to 64, e = (b * 1233) >> 12
// (1233 / 4096 = 0.30103 less 4.6e-6, log10 2 from below) is such that
// every v of width b has e or e + 1 digits, so one comparison with 10^e
// gives the count. digitCountEstimate is e alone, for the test that checks
// it at both ends of every width (scaled_decimal_test.cpp).
inline constexpr int digitCountEstimate(int bitWidth) { return (bitWidth * 1233) >> 12; }

inline int digitCount(std::uint64_t v) {
  const int estimate = digitCountEstimate(std::bit_width(v));
  return v == 0 ? 1 : estimate + (v >= kPowersOfTen[estimate] ? 1 : 0);
}

// The eight decimal digits of v < 10^8, leading zeros included, as ASCII
// bytes in one word, the most significant digit in the lowest byte (the
// first in memory on this little-endian machine). Lane arithmetic: v is cut
// into two halves below 10^4 in 32-bit lanes, each half into two pairs below
// 100 in 16-bit lanes, each pair into two digits in bytes. Each cut of a lane
// value h into q = h / b (kept in the lane's low half) and h - b q (moved to
// its high half, s bits up) is one subtraction: (h << s) - q * ((b << s) - 1)
// = ((h - b q) << s) + q, never negative. No lane can carry or borrow into
// the next: 9999 * 10486 < 2^27, 99 * 103 < 2^14, 99 * 6553599 < 2^30,
// 9 * 2559 < 2^15. The divisions by multiplication are exact on these
// ranges: (h * 10486) >> 20 is h / 100 for every h < 10^4 (the error
// h * 2.3e-7 stays below 1/100), and (p * 103) >> 10 is p / 10 for every
// p < 100 (error below 0.06 / 10); the test checks every v below 10^8
// (scaled_decimal_test.cpp).
inline std::uint64_t eightDigits(std::uint32_t v) {
  const std::uint64_t high = v / 10000;
  const std::uint64_t halves = (std::uint64_t{v} << 32) - high * ((std::uint64_t{10000} << 32) - 1);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007f0000007fULL;
  const std::uint64_t pairs = (halves << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fULL;
  const std::uint64_t digits = (pairs << 8) - tens * ((10 << 8) - 1);
  return digits | 0x3030303030303030ULL;
}

// How far the writers of a Field may store in front of the text they write.
inline constexpr int kFieldSlack = 16;

class FieldBuffer;

// A field written from its right end to its left: columns [begin, end) of a
// FieldBuffer, with the text so far in [cursor, end). Each writer puts its
// text in front of the cursor and moves the cursor there; the text never
// reaches in front of the field's first column (the layouts check that it
// fits before they write). The writers store whole blocks (eight digits,
// sixteen blanks), so they may cover up to kFieldSlack bytes in front of the
// text they put: the buffer has that room in front of its first column, and
// a record built from its last field to its first lets each field's left
// neighbour, written later, cover whatever landed in its columns.
class Field {
 public:
  // Columns left in front of the text.
  int room() const { return static_cast<int>(cursor_ - begin_); }

  void put(char c) { *--cursor_ = c; }

  // n bytes of text.
  void text(const char* bytes, int n) {
    cursor_ -= n;
    std::memcpy(cursor_, bytes, static_cast<std::size_t>(n));
  }

  // n copies of c.
  void repeat(char c, int n) {
    cursor_ -= n;
    std::memset(cursor_, c, static_cast<std::size_t>(n));
  }

  // The `count` digits of v < 10^count, leading zeros included: blocks of
  // eight from the right, the last of which may cover up to seven bytes in
  // front of them.
  void digits(std::uint64_t v, int count) {
    char* const start = cursor_ - count;
    for (; cursor_ - 8 > start; cursor_ -= 8, v /= 100000000) {
      const std::uint64_t block = eightDigits(static_cast<std::uint32_t>(v % 100000000));
      std::memcpy(cursor_ - 8, &block, 8);
    }
    const std::uint64_t block = eightDigits(static_cast<std::uint32_t>(v));  // v < 10^8: the rest fits this block
    std::memcpy(cursor_ - 8, &block, 8);
    cursor_ = start;
  }

  // Puts a point behind the first `lead` bytes of the text, which move one
  // column to the left. A lead of up to sixteen bytes moves in one
  // sixteen-byte copy, which may cover up to sixteen bytes in front of it.
  void point(int lead) {
    char* const at = cursor_ + lead;
    if (lead <= 16) {
      char moved[16];
      std::memcpy(moved, at - 16, 16);
      std::memcpy(at - 17, moved, 16);
    } else {
      std::memmove(cursor_ - 1, cursor_, static_cast<std::size_t>(lead));
    }
    at[-1] = '.';
    --cursor_;
  }

  // Blanks in every column left, sixteen at a time from the right; the first
  // store is made even when none is left, so a field of up to sixteen columns
  // takes one store and no test.
  void blanks() {
    do {
      std::memcpy(cursor_ - 16, "                ", 16);
      cursor_ -= 16;
    } while (cursor_ > begin_);
    cursor_ = begin_;
  }

  // Asterisks in every column left.
  void asterisks() {
    std::memset(begin_, '*', static_cast<std::size_t>(cursor_ - begin_));
    cursor_ = begin_;
  }

  // The text written so far.
  std::string_view written() const { return {cursor_, static_cast<std::size_t>(end_ - cursor_)}; }

 private:
  friend class FieldBuffer;
  Field(char* begin, char* end) : begin_(begin), cursor_(end), end_(end) {}
  char* begin_;
  char* cursor_;
  char* end_;
};

// Storage for fields: kFieldSlack bytes of room, then the columns. It hands
// out fields over its columns, each with the room in front that its writers
// may cover.
class FieldBuffer {
 public:
  // storage: at least kFieldSlack bytes.
  explicit FieldBuffer(std::span<char> storage) : storage_(storage) {}

  // The columns behind the room.
  std::span<char> columns() const { return storage_.subspan(kFieldSlack); }

  // The columns [column, column + width) as an empty field.
  Field field(std::size_t column, std::size_t width) const {
    char* const begin = storage_.data() + kFieldSlack + column;
    return Field(begin, begin + width);
  }

 private:
  std::span<char> storage_;
};

// Runs write(field) on a field of `width` columns in a buffer of its own and
// copies the field to out: for a caller whose memory has no room in front. A
// field wider than any text an edit writes is blanks and then the text in its
// last kFieldRoom columns, as the edit itself would make it.
inline constexpr int kFieldRoom = 512;
template <class Write>
void writeDetached(char* out, int width, Write&& write) {
  if (width <= 0) return;
  char storage[kFieldSlack + kFieldRoom];
  const int columns = width < kFieldRoom ? width : kFieldRoom;
  if (width > columns) std::memset(out, ' ', static_cast<std::size_t>(width - columns));
  const FieldBuffer buffer(storage);
  Field field = buffer.field(0, static_cast<std::size_t>(columns));
  write(field);
  std::memcpy(out + (width - columns), buffer.columns().data(), static_cast<std::size_t>(columns));
}

// The Iw edit (formatInteger, fixed_field.h), inline so that a width known
// at compile time folds into it.
inline void writeInteger(std::int32_t value, Field& field) {
  // The magnitude in 32 unsigned bits, so that -2147483648 needs no special case.
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int count = digitCount(magnitude);
  if (count + (value < 0 ? 1 : 0) > field.room()) return field.asterisks();
  field.digits(magnitude, count);
  if (value < 0) field.put('-');
  field.blanks();
}

}  // namespace beamcorr::textio::detail
