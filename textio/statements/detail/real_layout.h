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
  // The usual magnitudes, 2^-63 to below 2^23 (exponent field 87 to 149),
  // are neither special nor subnormal: told by one test of the field.
  if (((bits >> 23) & 0xff) - 87u <= 149u - 87u) return fixedForm(bits, (bits & kSignBit) != 0, field, places);
  if ((bits & kExponentMask) == kExponentMask) return writeSpecialValue(bits, field);
  // Subnormal values are written as zero, without a sign.
  const bool subnormalOrZero = (bits & kExponentMask) == 0;
  fixedForm(subnormalOrZero ? 0u : bits, !subnormalOrZero && (bits & kSignBit) != 0, field, places);
}

// The decade rule asked directly, for any digit count.
struct DecadeRule {
  int digits;
  int operator()(std::uint32_t magnitude) const { return generalDecade(magnitude, digits); }
};

// decadeOf(magnitude) gives generalDecade(magnitude, digits): a DecadeRule,
// or the DecadeTable of a digit count known at compile time (decade_table.h).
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
