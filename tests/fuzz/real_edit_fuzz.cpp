// SPDX-License-Identifier: MIT
// Fuzz target: the real field edits against the plain reference of
// tests/fixed_field_reference.h: the system's F15.4, F12.4, F8.4 and G14.6
// (under 1P) for every input, and one Fw.d and one Gw.d with small w and d
// chosen by the input.
//
// Input: byte 0 chooses the value, bytes 1-2 the extra edits.
//   byte 0 bit 0 clear: bytes 3-6 are the bit pattern.
//   byte 0 bit 0 set: the binary32 value nearest to the decimal N * 10^-p
//     (N from bytes 3-6, p from bits 1-4 of byte 0), then moved by
//     (byte 7 as signed) units in the last place: values on and beside the
//     rounding points of the edits. Bit 5 sets the sign.
//   byte 1: w of Fw.d (1..24) and byte 2 bits 0-3: d (0..9).
//   byte 2 bits 4-7: d of Gw.d (1..9); w of Gw.d is 5 + byte 1 % 20.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "binary32_reference.h"
#include "fixed_field_reference.h"
#include "fuzz_support.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"

namespace {

namespace ref = fixed_field_reference;
using beamcorr::fuzz::require;

std::uint32_t pattern(std::string_view in) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
  const std::uint32_t raw = b(3) << 24 | b(4) << 16 | b(5) << 8 | b(6);
  if ((b(0) & 1u) == 0) return raw;
  const int places = static_cast<int>((b(0) >> 1) & 15u);
  const std::uint32_t nearest = binary32_reference::nearestBinary32(std::to_string(raw), -places, false).bits;
  const auto move = static_cast<std::int8_t>(b(7));
  std::int64_t moved = static_cast<std::int64_t>(nearest) + move;
  if (moved < 0) moved = 0;
  if (moved > 0x7f800000) moved = 0x7f800000;
  return static_cast<std::uint32_t>(moved) | ((b(0) & 32u) ? 0x80000000u : 0u);
}

void expectField(const std::string& expected, const char* field, int width, const char* edit, std::uint32_t bits) {
  const std::string actual(field, static_cast<std::size_t>(width));
  if (actual == expected) return;
  std::fprintf(stderr, "%s of %08x: expected \"%s\", got \"%s\"\n", edit, bits, expected.c_str(), actual.c_str());
  require(false, "a real edit differs from the reference");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return -1;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint32_t bits = pattern(in);
  const float value = std::bit_cast<float>(bits);
  const ref::Exact exact = ref::exactValue(bits);
  char field[32];

  for (const ref::FixedEdit& e : ref::kRowFixedEdits) {
    beamcorr::textio::detail::formatFixed(value, e.width, e.digits, field);
    expectField(ref::fixed(bits, exact, e.width, e.digits), field, e.width, e.name, bits);
  }
  beamcorr::textio::detail::formatGeneral(value, 14, 6, field);
  expectField(ref::general14(bits, exact), field, 14, "G14.6", bits);
  require(ref::general(bits, exact, 14, 6) == ref::general14(bits, exact), "the two G14.6 references disagree");

  const auto b1 = static_cast<unsigned char>(in[1]), b2 = static_cast<unsigned char>(in[2]);
  const int fw = b1 % 24 + 1, fd = (b2 & 15u) % 10;
  char name[16];
  std::snprintf(name, sizeof name, "F%d.%d", fw, fd);
  beamcorr::textio::detail::formatFixed(value, fw, fd, field);
  expectField(ref::fixed(bits, exact, fw, fd), field, fw, name, bits);

  const int gw = 5 + b1 % 20, gd = (b2 >> 4) % 9 + 1;
  std::snprintf(name, sizeof name, "G%d.%d", gw, gd);
  beamcorr::textio::detail::formatGeneral(value, gw, gd, field);
  expectField(ref::general(bits, exact, gw, gd), field, gw, name, bits);
  return 0;
}
