// SPDX-License-Identifier: MIT
// A deliberately plain reference for decimal-to-binary32 rounding. It shares
// no code with the product: the decimal value digits * 10^exponent is held as
// an exact fraction of two big integers, the quotient by the binary32 quantum
// of its binade is formed one bit at a time by shift and subtract, and the
// remainder decides the rounding (to nearest, halfway to even). Subnormals
// are produced; a result that rounds to 2^128 is an infinity with overflow.
// Also gives the exact decimal expansion of the point halfway between a
// binary32 value and the next one up, for building hard inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace binary32_reference {

// Unsigned, little-endian base 2^32, no leading zero limbs.
class Natural {
 public:
  Natural() = default;
  explicit Natural(std::uint64_t v) {
    for (; v != 0; v >>= 32) limbs_.push_back(static_cast<std::uint32_t>(v));
  }
  static Natural fromDigits(std::string_view digits) {
    Natural n;
    for (char d : digits) {
      n.multiplyAdd(10, static_cast<std::uint32_t>(d - '0'));
    }
    return n;
  }
  bool isZero() const { return limbs_.empty(); }
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& limb : limbs_) {
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }
  void multiplyByPowerOf10(std::int64_t n) {
    for (; n >= 9; n -= 9) multiplyAdd(1000000000u, 0);
    for (; n > 0; --n) multiplyAdd(10, 0);
  }
  void shiftLeft(std::int64_t n) {
    if (isZero() || n <= 0) return;
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(n / 32), 0u);
    const int bits = static_cast<int>(n % 32);
    if (bits == 0) return;
    std::uint32_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint32_t out = limb >> (32 - bits);
      limb = (limb << bits) | carry;
      carry = out;
    }
    if (carry != 0) limbs_.push_back(carry);
  }
  std::int64_t bitLength() const {
    if (isZero()) return 0;
    std::int64_t n = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++n;
    return n;
  }
  friend int compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }
  // this -= b, where b <= this.
  void subtract(const Natural& b) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t d = std::int64_t{limbs_[i]} - borrow - (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
      borrow = d < 0 ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::string toDigits() const {
    if (isZero()) return "0";
    std::vector<std::uint32_t> n = limbs_;
    std::string digits;
    while (!n.empty()) {
      std::uint64_t remainder = 0;
      for (std::size_t i = n.size(); i-- > 0;) {
        const std::uint64_t current = (remainder << 32) | n[i];
        n[i] = static_cast<std::uint32_t>(current / 10);
        remainder = current % 10;
      }
      while (!n.empty() && n.back() == 0) n.pop_back();
      digits.push_back(static_cast<char>('0' + remainder));
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

struct Result {
  std::uint32_t bits;
  bool overflow;
};

// Rounds (-1)^negative * digits * 10^exponent to binary32. digits: decimal
// digits only, possibly with leading zeros, possibly empty (zero).
inline Result nearestBinary32(std::string_view digits, std::int64_t exponent, bool negative) {
  const std::uint32_t sign = negative ? 0x80000000u : 0u;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return {sign, false};
  digits.remove_prefix(first);
  // Beyond these magnitudes the answer needs no arithmetic: below 10^-46 is
  // under half the smallest subnormal, from 10^39 on above the largest value.
  const std::int64_t magnitude = static_cast<std::int64_t>(digits.size()) + exponent;  // value < 10^magnitude
  if (magnitude <= -46) return {sign, false};
  if (magnitude - 1 >= 39) return {sign | 0x7f800000u, true};

  Natural numerator = Natural::fromDigits(digits);
  Natural denominator(1);
  if (exponent >= 0) numerator.multiplyByPowerOf10(exponent);
  else denominator.multiplyByPowerOf10(-exponent);

  // 2^e <= value < 2^(e+2) for this e; the binade is e or e + 1.
  std::int64_t e = numerator.bitLength() - denominator.bitLength() - 1;
  for (;;) {
    const std::int64_t quantum = std::max<std::int64_t>(e, -126) - 23;  // value / 2^quantum has 24 bits
    Natural n = numerator, d = denominator;
    if (quantum < 0) n.shiftLeft(-quantum);
    else d.shiftLeft(quantum);
    // q = floor(n / d) < 2^26, formed bit by bit.
    std::uint64_t q = 0;
    for (int bit = 26; bit >= 0; --bit) {
      Natural shifted = d;
      shifted.shiftLeft(bit);
      if (compare(n, shifted) >= 0) {
        n.subtract(shifted);
        q |= std::uint64_t{1} << bit;
      }
    }
    if (q >= (std::uint64_t{1} << 24)) {  // the value lies in the upper binade
      ++e;
      continue;
    }
    Natural twice = n;
    twice.shiftLeft(1);
    const int half = compare(twice, d);  // remainder against half a quantum
    if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
    const std::int64_t bits = ((quantum + 149) << 23) + static_cast<std::int64_t>(q);
    if (bits >= 0x7f800000) return {sign | 0x7f800000u, true};
    return {sign | static_cast<std::uint32_t>(bits), false};
  }
}

// The exact decimal value of the point halfway between the positive finite
// binary32 value with these bits and the next one up: digits * 10^exponent.
struct Decimal {
  std::string digits;
  std::int64_t exponent;
};

inline Decimal halfwayAbove(std::uint32_t bits) {
  const std::uint32_t field = (bits >> 23) & 0xff;
  std::uint64_t m = bits & 0x7fffff;
  std::int64_t e = -149;
  if (field != 0) {
    m |= 0x800000;
    e = static_cast<std::int64_t>(field) - 150;
  }
  // (2m + 1) * 2^(e - 1)
  Natural n(2 * m + 1);
  if (e - 1 >= 0) {
    n.shiftLeft(e - 1);
    return {n.toDigits(), 0};
  }
  // 2^-k = 5^k * 10^-k
  for (std::int64_t k = 0; k < 1 - e; ++k) n.multiplyAdd(5, 0);
  return {n.toDigits(), e - 1};
}

}  // namespace binary32_reference
