// SPDX-License-Identifier: MIT
// Fuzz target: decimal text to binary32 through the free-format reader (one
// real item, a record in memory, flush-to-zero on as in a run), checked
// against the plain big-integer rounding of tests/binary32_reference.h.
//
// Input, byte 0 even: the rest is the value's text. It is checked when it is
// a plain decimal (sign, digits, point, exponent letter or exponent sign,
// exponent digits); any other text only has to give 0, 59 or 64.
// Byte 0 odd: a hard value built from the next bytes
//   bytes 1-4  a binary32 pattern (made positive and finite): the value
//              starts as the exact point halfway between it and the next one
//   byte 5     the change: 0 none (an exact tie), 1 one unit added far
//              beyond the last digit, 2 one unit taken away far beyond it,
//              3 cut to fewer digits, 4 the tail replaced by the input's bytes
//   byte 6     how far (k): zeros or nines added, digits cut or replaced
//   byte 7     the layout: bits 0-1 sign (none, +, -), bits 2-4 exponent
//              letter (E e D d q Q, a bare exponent sign, none when possible),
//              bits 5-7 where the point goes, or leading zeros
//   the rest   digits for change 4
// So the digit strings run from one digit to well over a thousand, and the
// values sit on, beside and far from the halfway points, subnormals and the
// overflow limit included.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "binary32_reference.h"
#include "fuzz_support.h"
#include "textio/channels/record_channel.h"
#include "textio/frame/run_control.h"

namespace {

using namespace beamcorr;
namespace ref = binary32_reference;

struct Plain {
  std::string digits;
  std::int64_t exponent = 0;
  bool negative = false;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a plain decimal text, or false when the text is anything else.
bool parsePlain(std::string_view t, Plain& out) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out.negative = t[i++] == '-';
  std::string integer, fraction;
  while (i < t.size() && isDigit(t[i])) integer.push_back(t[i++]);
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) fraction.push_back(t[i++]);
  }
  if (integer.empty() && fraction.empty()) return false;
  std::int64_t exponent = 0;
  if (i < t.size()) {
    const char c = t[i];
    const bool letter = std::strchr("EeDdQq", c) != nullptr && c != '\0';
    if (!letter && c != '+' && c != '-') return false;
    if (letter) ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
    else if (!letter) return false;
    const std::size_t start = i;
    while (i < t.size() && isDigit(t[i])) {
      exponent = std::min<std::int64_t>(exponent * 10 + (t[i] - '0'), 4000000000LL);
      ++i;
    }
    if (i != t.size()) return false;
    if (i == start && !letter) return false;                               // a bare sign needs digits
    if (i == start && (t[i - 1] == '+' || t[i - 1] == '-')) return false;  // "1E+" breaks the scan
    if (negativeExponent) exponent = -exponent;
  }
  out.digits = integer + fraction;
  out.exponent = exponent - static_cast<std::int64_t>(fraction.size());
  return true;
}

// digits - one unit in the last place (digits > 0).
std::string decrement(std::string d) {
  std::size_t i = d.size();
  while (i-- > 0 && d[i] == '0') d[i] = '9';
  if (i != std::string::npos) --d[i];
  return d;
}

std::string build(std::string_view input) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | static_cast<unsigned char>(input[1 + i]);
  bits &= 0x7fffffffu;
  if (bits >= 0x7f800000u) bits -= 0x7f800000u;
  const unsigned change = static_cast<unsigned char>(input[5]) % 5;
  const std::size_t k = static_cast<std::size_t>(static_cast<unsigned char>(input[6])) * 4 + 1;
  const unsigned layout = static_cast<unsigned char>(input[7]);
  const std::string_view tail = input.substr(8);

  ref::Decimal x = ref::halfwayAbove(bits);
  switch (change) {
    case 1:
      x.digits += std::string(k, '0') + "1";
      x.exponent -= static_cast<std::int64_t>(k) + 1;
      break;
    case 2:
      x.digits = decrement(x.digits) + std::string(k, '9');
      x.exponent -= static_cast<std::int64_t>(k);
      break;
    case 3: {
      const std::size_t keep = x.digits.size() > k ? x.digits.size() - k : 1;
      x.exponent += static_cast<std::int64_t>(x.digits.size() - keep);
      x.digits.resize(keep);
      break;
    }
    case 4: {
      const std::size_t keep = x.digits.size() > k % 64 ? x.digits.size() - k % 64 : 1;
      x.exponent += static_cast<std::int64_t>(x.digits.size() - keep);
      x.digits.resize(keep);
      for (char c : tail) {
        x.digits.push_back(static_cast<char>('0' + static_cast<unsigned char>(c) % 10));
        --x.exponent;
      }
      break;
    }
    default:
      break;
  }

  std::string text;
  if ((layout & 3u) == 1) text = "+";
  if ((layout & 3u) == 2) text = "-";
  const unsigned place = layout >> 5;
  const std::size_t n = x.digits.size();
  std::size_t point = n;  // digits before the point
  if (place == 1) point = 0;
  if (place == 2) point = 1;
  if (place == 3) point = n / 2;
  if (place == 4) text += std::string(k % 40, '0');
  const std::int64_t exponent = x.exponent + static_cast<std::int64_t>(n - point);
  text += x.digits.substr(0, point);
  if (place != 5 || point != n) text += "." + x.digits.substr(point);
  static const char* const kLetters[] = {"E", "e", "D", "d", "q", "Q", "", ""};
  const unsigned letter = (layout >> 2) & 7u;
  if (letter == 7 && exponent == 0) return text;
  text += kLetters[letter];
  if (exponent >= 0) text += letter == 6 || letter == 7 ? "+" : (layout & 16u) ? "+" : "";
  text += std::to_string(exponent);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  textio::enterComputeMode();  // flush-to-zero, as during a run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return -1;
  std::string text;
  if ((static_cast<unsigned char>(input[0]) & 1u) == 0) {
    text = std::string(input.substr(1));
  } else {
    if (input.size() < 8) return -1;
    text = build(input);
  }

  float item = 12345.0f;  // marks "left alone"
  const textio::FreeItem items[] = {textio::FreeItem::real(&item)};
  int status = 0;
  try {
    status = textio::readFreeFromMemory(text, items, true, true);
  } catch (const fuzz::FatalEnd&) {
    fuzz::require(false, "a handled statement ended the run");
  }
  const std::uint32_t got = std::bit_cast<std::uint32_t>(item);

  Plain plain;
  if (!parsePlain(text, plain)) {
    fuzz::require(status == 0 || status == -1 || status == textio::kSyntaxError || status == textio::kConversionError,
                  "unexpected status");
    return 0;
  }
  const ref::Result expected = ref::nearestBinary32(plain.digits, plain.exponent, plain.negative);
  if (expected.bits != got || (expected.overflow ? status != textio::kConversionError : status != 0)) {
    std::fprintf(stderr, "value %.300s%s\nexpected bits %08x%s, got %08x status %d\n", text.c_str(),
                 text.size() > 300 ? "..." : "", expected.bits, expected.overflow ? " (overflow, 64)" : "", got,
                 status);
    fuzz::require(false, "decimal value rounded differently from the reference");
  }
  return 0;
}
