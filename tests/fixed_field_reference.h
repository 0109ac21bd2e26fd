// SPDX-License-Identifier: MIT
// A deliberately plain reference for the real field edits, used to check the
// product's F and G fields over many bit patterns. It shares no code with the
// product: the exact value of a binary32 number m * 2^e is computed as a
// decimal integer with a vector-of-limbs big integer (m * 2^e, or m * 5^k
// with the point k digits from the right when e = -k), and every rounding is
// done on that digit string. The G decade choice compares the nine-place
// rounding, as a number, with the limits of each rule instead of inspecting
// its digits.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fixed_field_reference {

// Little-endian base 2^32.
using BigInteger = std::vector<std::uint32_t>;

inline void multiplyBy(BigInteger& n, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    carry += static_cast<std::uint64_t>(limb) * factor;
    limb = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry != 0) n.push_back(static_cast<std::uint32_t>(carry));
}

// Divides n by 10^9 in place and returns the remainder.
inline std::uint32_t divideByBillion(BigInteger& n) {
  constexpr std::uint64_t divisor = 1000000000;
  std::uint64_t remainder = 0;
  for (std::size_t i = n.size(); i-- > 0;) {
    const std::uint64_t current = (remainder << 32) | n[i];
    n[i] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  while (!n.empty() && n.back() == 0) n.pop_back();
  return static_cast<std::uint32_t>(remainder);
}

inline std::string toDecimal(BigInteger n) {
  std::string digits;
  while (!n.empty()) {
    std::uint32_t chunk = divideByBillion(n);
    for (int i = 0; i < 9; ++i, chunk /= 10) digits.push_back(static_cast<char>('0' + chunk % 10));
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (digits.empty()) digits.assign(1, '0');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// |x| = integerPart . fraction, exactly.
// The fixed-point edits of the row, each checked against fixed() below.
struct FixedEdit {
  const char* name;
  int width;
  int digits;
};
inline constexpr FixedEdit kRowFixedEdits[] = {{"F15.4", 15, 4}, {"F12.4", 12, 4}, {"F8.4", 8, 4}};

struct Exact {
  bool negative = false;
  std::string integerPart;  // no leading zeros; "0" for none
  std::string fraction;     // every digit of the fraction, maybe none
};

inline Exact exactValue(std::uint32_t bits) {
  Exact x;
  x.negative = (bits >> 31) != 0;
  const std::uint32_t field = (bits >> 23) & 0xff;
  std::uint32_t m = bits & 0x7fffff;
  int e = -149;
  if (field != 0) {
    m |= 0x800000;
    e = static_cast<int>(field) - 150;
  }
  BigInteger n{m};
  if (m == 0) n.clear();
  n.reserve(16);
  if (e >= 0) {
    for (int i = 0; i < e; i += 31) multiplyBy(n, 1u << std::min(31, e - i));
    x.integerPart = toDecimal(n);
    return x;
  }
  const int k = -e;
  for (int i = 0; i < k; i += 13) {  // 5^13 < 2^32
    std::uint32_t power = 1;
    for (int j = i; j < k && j < i + 13; ++j) power *= 5;
    multiplyBy(n, power);
  }
  std::string digits = toDecimal(n);
  if (static_cast<int>(digits.size()) <= k) digits.insert(0, static_cast<std::size_t>(k + 1) - digits.size(), '0');
  x.integerPart = digits.substr(0, digits.size() - static_cast<std::size_t>(k));
  x.fraction = digits.substr(digits.size() - static_cast<std::size_t>(k));
  while (!x.fraction.empty() && x.fraction.back() == '0') x.fraction.pop_back();
  return x;
}

// Adds one to a decimal digit string.
inline std::string increment(std::string s) {
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] != '9') {
      ++s[i];
      return s;
    }
    s[i] = '0';
  }
  return "1" + s;
}

// Rounds kept + (rest after it) to nearest, halfway to even. rest is the digit string that follows kept.
inline std::string roundString(std::string kept, std::string_view rest) {
  const char first = rest.empty() ? '0' : rest[0];
  const bool beyond = rest.size() > 1 && rest.find_first_not_of('0', 1) != std::string_view::npos;
  const bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
  if (first > '5' || (first == '5' && (beyond || lastOdd))) return increment(kept.empty() ? "0" : kept);
  return kept.empty() ? "0" : kept;
}

inline std::string stripLeadingZeros(std::string s) {
  const auto first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

// The digits of round(|x| * 10^places), places >= 0.
inline std::string roundToPlaces(const Exact& x, int places) {
  const auto p = static_cast<std::size_t>(places);
  std::string kept = x.integerPart;
  kept.append(x.fraction, 0, p);
  kept.append(p - std::min(p, x.fraction.size()), '0');
  const std::string_view rest = p < x.fraction.size() ? std::string_view(x.fraction).substr(p) : std::string_view{};
  return stripLeadingZeros(roundString(std::move(kept), rest));
}

inline std::string rightJustify(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

inline bool special(std::uint32_t bits, int width, std::string& out) {
  if (((bits >> 23) & 0xff) != 0xff) return false;
  std::string text;
  if ((bits & 0x7fffff) != 0) text = "NaN";
  else if ((bits >> 31) == 0) text = width >= 8 ? "Infinity" : "Inf";
  else text = width >= 9 ? "-Infinity" : "-Inf";
  out = rightJustify(text, width);
  return true;
}

inline std::string fixedText(const Exact& x, bool negative, int width, int digits) {
  std::string n = roundToPlaces(x, digits);
  if (static_cast<int>(n.size()) <= digits) n.insert(0, static_cast<std::size_t>(digits + 1) - n.size(), '0');
  const std::size_t point = n.size() - static_cast<std::size_t>(digits);
  std::string text = negative ? "-" : "";
  text.append(n, 0, point).append(".").append(n, point);
  return rightJustify(text, width);
}

// Fw.d of the value with these bits, whose exact value is x.
inline std::string fixed(std::uint32_t bits, const Exact& x, int width, int digits) {
  std::string out;
  if (special(bits, width, out)) return out;
  if (((bits >> 23) & 0xff) == 0) return fixedText(exactValue(0), false, width, digits);  // zero, subnormals
  return fixedText(x, x.negative, width, digits);
}

inline std::uint64_t power10(int n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// The exponent form of the G edit: the nonzero exact value x rounded once to
// `significant` digits, one before the point, a two-digit exponent,
// right-justified in `width` columns.
inline std::string exponentForm(const Exact& x, std::size_t significant, int width) {
  const std::string all = x.integerPart + x.fraction;
  const std::size_t first = all.find_first_not_of('0');
  int exponent = static_cast<int>(x.integerPart.size()) - 1 - static_cast<int>(first);
  const std::string_view rest = std::string_view(all).substr(first);
  std::string kept =
      roundString(std::string(rest.substr(0, significant)), rest.size() > significant ? rest.substr(significant) : "");
  kept.append(significant - std::min(significant, kept.size()), '0');
  if (kept.size() > significant) {
    kept.pop_back();
    ++exponent;
  }
  const int e = exponent < 0 ? -exponent : exponent;
  std::string text = x.negative ? "-" : "";
  text.append(kept, 0, 1).append(".").append(kept, 1).append(exponent < 0 ? "E-" : "E+");
  text.push_back(static_cast<char>('0' + e / 10));
  text.push_back(static_cast<char>('0' + e % 10));
  return rightJustify(text, width);
}

// G14.6 under scale factor 1 of the value with these bits, whose exact value is x.
inline std::string general14(std::uint32_t bits, const Exact& x) {
  std::string out;
  if (special(bits, 14, out)) return out;
  if ((bits & 0x7fffffff) == 0) return fixedText(x, false, 10, 5) + "    ";
  // The nine-place rounding as an integer count of 10^-9; beyond 16 digits it is exponent form anyway.
  const std::string r = x.integerPart.size() > 7 ? std::string(17, '9') : roundToPlaces(x, 9);
  int decade = -1;
  if (r.size() <= 16) {
    const std::uint64_t n = std::stoull(r);
    const int m = static_cast<int>(r.size()) - 9;
    if (n != 0 && m >= -1 && m <= 6) {
      decade = m;
      if (n >= 9999995 * power10(m + 2)) decade = m == 6 ? -1 : m + 1;
      else if (n < 10000005 * power10(m + 1)) decade = m - 1;
    }
  }
  if (decade >= 0) return fixedText(x, x.negative, 10, 6 - decade) + "    ";
  // Exponent form: seven significant digits.
  return exponentForm(x, 7, 14);
}

// Gw.d under scale factor 1 for any w >= 5 and 1 <= d <= 9 (general14 is the
// case w 14, d 6 written out). The decade is chosen by comparing the
// (d + 3)-place rounding, as a count of 10^-(d+3), with the limits of each
// rule; the fixed branch is F(w-4).(d-s) and four blanks, the exponent branch
// d + 1 significant digits.
inline std::string general(std::uint32_t bits, const Exact& x, int width, int digits) {
  std::string out;
  if (special(bits, width, out)) return out;
  const auto d = static_cast<std::size_t>(digits);
  if ((bits & 0x7fffffff) == 0) return fixedText(x, false, width - 4, digits - 1) + "    ";
  int decade = -1;
  if (x.integerPart.size() <= d + 1) {
    const std::string r = roundToPlaces(x, digits + 3);  // no leading zeros
    const int m = static_cast<int>(r.size()) - (digits + 3);
    if (r != "0" && m >= -1 && m <= digits) {
      const auto tail = static_cast<std::size_t>(m + 1);
      const std::string up = std::string(d, '9') + "5" + std::string(tail + 1, '0');      // (10^(d+1) - 5) 10^(m+2)
      const std::string down = "1" + std::string(d, '0') + "5" + std::string(tail, '0');  // (10^(d+1) + 5) 10^(m+1)
      decade = m;
      if (r >= up) decade = m == digits ? -1 : m + 1;
      else if (r < down) decade = m - 1;
    }
  }
  if (decade >= 0) return fixedText(x, x.negative, width - 4, digits - decade) + "    ";
  return exponentForm(x, d + 1, width);
}

}  // namespace fixed_field_reference
