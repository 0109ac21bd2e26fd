// SPDX-License-Identifier: MIT
// real_layout.h - the layout of the real field edits Fw.d and Gw.d.
//
// Every digit comes from roundScaled (scaled_decimal.h), the one rounding;
// each form of the text is written once, here, on the result it gives:
//   fixedForm: |x| rounded to `places` decimals as "-123.4567", right-
//     justified in the field's columns left, asterisks when it does not fit: the low
//     `places` digits, the point, the digits above them ("0" when none).
//   exponentForm: d + 1 significant digits as "-d.ddddddE+xx", right-
//     justified in the field. The decimal exponent E = floor(log10 |x|)
//     is the estimate from the binary order or one more: rounding to d - E
//     places gives d + 2 digits when the estimate was low, or when |x| rounds
//     up to 10^(E+1) (9.9999995 to 10.00000), and either way E moves up one.
//   generalDecade: the decade s of the fixed branch of Gw.d, or -1 for the
//     exponent branch, from the digits S of |x| rounded to d + 3 places and
//     m, the position of their first nonzero digit: m outside -1..d gives the
//     exponent branch; s is m, one more when the first d digits of S are
//     nines and the next is 5 or more (the exponent branch when that passes
//     d), one less when they read 1 and d zeros and the next is 4 or less.
//   writeFixedField, writeGeneralField: the edits Fw.d and Gw.d under scale
//     factor 1 as fixed_field.h describes them, special values, subnormals
//     and zero included.
// Every form writes a Field (field_digits.h) from the right; the standalone
// edits of fixed_field.h build in a buffer of their own and copy the field.
// Everything is inline, so the fields of an edit list known at compile time
// (the row's) are straight-line code for their widths and places; only the
// exact path of the rounding and the special values are calls. Integer
// arithmetic only, so the floating-point mode changes nothing.
//
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "textio/numbers/field_digits.h"
#include "textio/numbers/scaled_decimal.h"

namespace beamcorr::textio::detail {

inline constexpr std::uint32_t kSignBit = 0x80000000u;
inline constexpr std::uint32_t kExponentMask = 0x7f800000u;

// NaN and the infinities, right-justified in the field (real_edit.cpp). The
// field is taken by value, so that the caller's stays in registers.
void writeSpecialValue(std::uint32_t bits, Field field);

inline void fixedForm(std::uint32_t bits, bool negative, Field& field, int places) {
  const int sign = negative ? 1 : 0;
  // A magnitude of 2^23 or more (exponent field 150 on) has at least D + 1
  // integer digits, D = decimalOrderBelow(binaryOrder): when even those do
  // not fit, the field is asterisks without rounding.
  if (((bits >> 23) & 0xff) >= 150 && sign + decimalOrderBelow(binaryOrder(bits)) + 2 + places > field.room())
    return field.asterisks();
  char buffer[kMaxRoundedDigits];
  roundScaled(bits, places, buffer, [&](const ScaledDecimal& r) {
    const int integerDigits = r.count() > places ? r.count() - places : 1;
    if (sign + integerDigits + 1 + places > field.room()) return field.asterisks();
    field.point(r.writeDigits(places + 1, field) - places);
    if (negative) field.put('-');
    field.blanks();
  });
}

inline void exponentForm(std::uint32_t bits, bool negative, Field& field, int digits) {
  const int sign = negative ? 1 : 0;
  if (sign + digits + 6 > field.room()) return field.asterisks();
  char buffer[kMaxRoundedDigits];
  int exponent = decimalOrderBelow(binaryOrder(bits));
  ScaledDecimal r = roundScaled(bits, digits - exponent, buffer);
  if (r.count() > digits + 1) {
    ++exponent;
    r = roundScaled(bits, digits - exponent, buffer);
    if (r.count() > digits + 1) {
      ++exponent;  // rounded up to 10^(d+1): the digits read 1 and d zeros
      buffer[0] = '1';
      std::memset(buffer + 1, '0', static_cast<std::size_t>(digits));
      r = ScaledDecimal::ofDigits(buffer, digits + 1);
    }
  }
  const int magnitude = exponent < 0 ? -exponent : exponent;  // 45 at most
  field.put(static_cast<char>('0' + magnitude % 10));
  field.put(static_cast<char>('0' + magnitude / 10));
  field.put(exponent < 0 ? '-' : '+');
  field.put('E');
  r.writeDigits(digits + 1, field);
  field.point(1);
  if (negative) field.put('-');
  field.blanks();
}
// The runs the decade rule compares the leading digits with.
inline constexpr struct DecadeRuns {
  char nines[kMaxRoundedDigits];
  char zeros[kMaxRoundedDigits];
  constexpr DecadeRuns() : nines(), zeros() {
    for (int i = 0; i < kMaxRoundedDigits; ++i) nines[i] = '9', zeros[i] = '0';
  }
} kDecadeRuns;

inline int generalDecade(std::uint32_t bits, int digits) {
  const int places = digits + 3;
  char buffer[kMaxRoundedDigits];
  return roundScaled(bits, places, buffer, [&](const ScaledDecimal& r) {
    // m = count - places lies in -1..d for a count from d + 2 to 2d + 3.
    if (r.count() < digits + 2 || r.count() > 2 * digits + 3) return -1;
    const int m = r.count() - places;
    char storage[kFieldSlack + kMaxRoundedDigits];  // the digits the rule reads: the first d + 2
    Field leading = FieldBuffer(storage).field(0, kMaxRoundedDigits);
    r.writeLeading(digits + 2, leading);
    const char* const first = leading.written().data();
    const auto size = static_cast<std::size_t>(digits);
    if (std::memcmp(first, kDecadeRuns.nines, size) == 0 && first[digits] >= '5') return m == digits ? -1 : m + 1;
    if (first[0] == '1' && std::memcmp(first + 1, kDecadeRuns.zeros, size) == 0 && first[digits + 1] <= '4')
      return m > 0 ? m - 1 : -1;
    return m;
  });
}

inline void writeFixedField(std::uint32_t bits, Field& field, int places) {
  if ((bits & kExponentMask) == kExponentMask) return writeSpecialValue(bits, field);
  // Subnormal values are written as zero, without a sign.
  const bool subnormalOrZero = (bits & kExponentMask) == 0;
  fixedForm(subnormalOrZero ? 0u : bits, !subnormalOrZero && (bits & kSignBit) != 0, field, places);
}

// The decade rule for a digit count known at compile time, as a table made
// from generalDecade once, before main: the rule's answer changes only where
// |x| rounded to d + 3 places passes a power of ten (its first digit moves,
// its first d digits turn from nines to 1 and zeros), so for each power of
// ten from 10^-1 to 10^(d+1) the table finds, by bisection on the rounding,
// the first magnitude that reaches it, and asks the rule about every pattern
// within 64 units of the last place around it; everywhere else in a binade
// the answer is the one at its start. Each binade keeps the patterns where
// the answer changes (at most kChanges; a binade with more asks the rule).
template <int Digits>
class DecadeTable {
  // The rule's answer changes 5 * 10^-(d+1) of a power of ten away from it,
  // at most 8.4 units of the last place for d = 6: inside the 64 searched.
  static_assert(Digits >= 6, "the rule's changes lie within the searched patterns from d = 6 on");

 public:
  DecadeTable() {
    for (std::uint32_t b = 0; b < 256; ++b) {
      Binade& binade = binades_[b];
      std::fill(std::begin(binade.change), std::end(binade.change), ~std::uint32_t{0});
      std::fill(std::begin(binade.decade), std::end(binade.decade),
                static_cast<std::int8_t>(b == 255 ? -1 : generalDecade(b << 23, Digits)));
    }
    char buffer[kMaxRoundedDigits];
    for (int k = -1; k <= Digits + 1; ++k) {
      // The first magnitude whose rounding to d + 3 places reaches 10^k.
      std::uint32_t low = 1, high = 0x7f7fffff;
      while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (roundScaled(middle, Digits + 3, buffer).count() > Digits + 3 + k) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      for (std::uint32_t a = low - 64; a <= low + 64; ++a) {
        const int decade = generalDecade(a, Digits);
        if (decade != generalDecade(a - 1, Digits)) addChange(a, decade);
      }
    }
  }

  // The decade of the nonzero finite magnitude with these bits.
  int operator()(std::uint32_t magnitude) const {
    const Binade& binade = binades_[magnitude >> 23];
    if (binade.decade[0] == kAskTheRule) return generalDecade(magnitude, Digits);
    int passed = 0;
    for (const std::uint32_t change : binade.change) passed += magnitude >= change ? 1 : 0;
    return binade.decade[passed];
  }

 private:
  static constexpr int kChanges = 3;
  static constexpr std::int8_t kAskTheRule = -128;
  struct Binade {
    std::uint32_t change[kChanges];    // rising; ~0 when unused
    std::int8_t decade[kChanges + 1];  // from the start of the binade, then behind each change
  };

  void addChange(std::uint32_t at, int decade) {
    Binade& binade = binades_[at >> 23];
    int used = 0;
    while (used < kChanges && binade.change[used] != ~std::uint32_t{0}) ++used;
    if (used == kChanges) {
      binade.decade[0] = kAskTheRule;
      return;
    }
    binade.change[used] = at;
    for (int i = used + 1; i <= kChanges; ++i) binade.decade[i] = static_cast<std::int8_t>(decade);
  }

  Binade binades_[256];
};

// The decade of every G field of d digits whose d is known at compile time.
template <int Digits>
inline const DecadeTable<Digits> kDecadeTable;

// The decade rule asked directly, for any digit count.
struct DecadeRule {
  int digits;
  int operator()(std::uint32_t magnitude) const { return generalDecade(magnitude, digits); }
};

// decadeOf(magnitude) gives generalDecade(magnitude, digits): a DecadeRule,
// or the DecadeTable of a digit count known at compile time.
template <class Decade>
inline void writeGeneralField(std::uint32_t bits, Field& field, int digits, const Decade& decadeOf) {
  constexpr int kTrailingBlanks = 4;
  if ((bits & kExponentMask) == kExponentMask) return writeSpecialValue(bits, field);
  const bool zero = (bits & ~kSignBit) == 0;
  const bool negative = (bits & kSignBit) != 0 && !zero;
  const int decade = zero ? 1 : decadeOf(bits & ~kSignBit);  // zero: one place fewer, no sign
  if (decade < 0) return exponentForm(bits, negative, field, digits);
  field.repeat(' ', std::min(kTrailingBlanks, field.room()));
  fixedForm(bits, negative, field, digits - decade);
}

}  // namespace beamcorr::textio::detail
