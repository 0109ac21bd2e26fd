// SPDX-License-Identifier: MIT
// Fuzz target: the I10 input field, checked against a plain reading of its
// rules: the field ends at the first comma, blanks are ignored anywhere, what
// remains is an optional sign and digits within the 32-bit range (nothing at
// all is 0); anything else is 64 and leaves the value alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "textio/statements/detail/field_edits.h"
#include "textio/statements/fixed_field.h"

using namespace beamcorr;

namespace {

bool referenceParse(std::string_view field, std::int32_t& value) {
  std::string kept;
  for (char c : field) {
    if (c == ',') break;
    if (c != ' ') kept += c;
  }
  std::size_t at = 0;
  bool negative = false;
  if (at < kept.size() && (kept[at] == '+' || kept[at] == '-')) negative = kept[at++] == '-';
  long long magnitude = 0;
  for (; at < kept.size(); ++at) {
    if (kept[at] < '0' || kept[at] > '9') return false;
    magnitude = magnitude * 10 + (kept[at] - '0');
    if (magnitude > 2147483648LL) return false;
  }
  const long long result = negative ? -magnitude : magnitude;
  if (result > 2147483647LL) return false;
  value = static_cast<std::int32_t>(result);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  std::int32_t expected = 0x5a5a5a5a;
  std::int32_t actual = 0x5a5a5a5a;
  const bool accepted = referenceParse(field, expected);
  const int failure = textio::detail::parseIntegerField(field, actual);
  fuzz::require(failure == (accepted ? 0 : textio::kConversionError), "accepted differently");
  fuzz::require(actual == expected, "value differs");
  return 0;
}
