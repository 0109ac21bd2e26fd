// SPDX-License-Identifier: MIT
// decade_table.h - the decade rule of Gw.d (generalDecade, real_layout.h)
// as a table, for a digit count known at compile time.
//
// Part of the fixed-field unit (fixed_field.h); not a public contract.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "textio/numbers/scaled_decimal.h"
#include "textio/statements/detail/real_layout.h"

namespace beamcorr::textio::detail {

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

}  // namespace beamcorr::textio::detail
