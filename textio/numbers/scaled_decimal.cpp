// SPDX-License-Identifier: MIT
// One-integer rounding of a binary32 magnitude times a power of ten.
#include "textio/numbers/scaled_decimal.h"

#include <bit>

namespace beamcorr::textio::detail {
namespace {

using Wide = unsigned __int128;

constexpr const std::uint64_t* kPowers = kPowersOfTen;

struct Binary {
  std::uint32_t significand;  // 0 only for a zero
  int exponent;               // value = significand * 2^exponent
};

Binary decode(std::uint32_t bits) {
  const std::uint32_t field = (bits >> 23) & 0xff;
  if (field == 0) return {bits & 0x7fffff, -149};
  return {(bits & 0x7fffff) | 0x800000, static_cast<int>(field) - 150};
}

}  // namespace

bool roundScaledAny(std::uint32_t bits, int places, std::uint64_t& out) {
  if (places < -19 || places > 19) return false;
  const Binary x = decode(bits);
  if (x.significand == 0) {
    out = 0;
    return true;
  }
  if (places <= 11 && places >= 0 && x.exponent < 0 && x.exponent > -64) {
    // The common case in 64 bits: the product is below 2^24 * 10^11 < 2^61.
    const std::uint64_t product = x.significand * kPowers[places];
    const int shift = -x.exponent;
    std::uint64_t quotient = product >> shift;
    const std::uint64_t remainder = product & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
    out = quotient;
    return true;
  }
  if (places >= 0) {
    const Wide product = static_cast<Wide>(x.significand) * kPowers[places];  // below 2^88
    if (x.exponent >= 0) {
      if (x.exponent >= 40 || (product >> (64 - x.exponent)) != 0) return false;
      out = static_cast<std::uint64_t>(product << x.exponent);
      return true;
    }
    const int shift = -x.exponent;
    if (shift > 88) {  // below half a unit
      out = 0;
      return true;
    }
    Wide quotient = product >> shift;
    const Wide remainder = product & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
    if ((quotient >> 64) != 0) return false;
    out = static_cast<std::uint64_t>(quotient);
    return true;
  }
  if (x.exponent < 0 || x.exponent >= 40) return false;
  const std::uint64_t value = std::uint64_t{x.significand} << x.exponent;  // below 2^64
  const std::uint64_t divisor = kPowers[-places];
  std::uint64_t quotient = value / divisor;
  const std::uint64_t remainder = value - quotient * divisor;
  const std::uint64_t rest = divisor - remainder;  // remainder against half: remainder vs rest
  if (remainder > rest || (remainder == rest && (quotient & 1) != 0)) ++quotient;
  out = quotient;
  return true;
}

int binaryOrder(std::uint32_t bits) {
  const Binary x = decode(bits);
  return x.exponent + std::bit_width(x.significand) - 1;
}

}  // namespace beamcorr::textio::detail
