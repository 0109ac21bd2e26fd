// SPDX-License-Identifier: MIT
// Fuzz target: the beam look-up (BeamIndex) against a plain scan for the
// first entry in file order whose key is strictly greater than the look-up
// key. Keys and look-up keys come from a small set of awkward values (both
// zeros, both infinities, NaNs of both signs, the extremes, subnormals,
// repeated small integers for ties) or, for one byte value in four, from four
// raw bytes of the input, so tables of any size up to a few thousand entries
// mix ties, NaN runs and rises at block edges.
//
// Input: byte 0 is the number of look-ups (q); then q look-up keys, then the
// keys of the table, each taken by next() below.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "driver/beam_index.h"
#include "driver/beam_table.h"
#include "fuzz_support.h"

namespace {

using beamcorr::fuzz::require;

class Floats {
 public:
  explicit Floats(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const { return bytes_.empty(); }
  float next() {
    const auto b = static_cast<unsigned char>(take());
    if (b % 4 == 3) {
      std::uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits = bits << 8 | static_cast<unsigned char>(take());
      return std::bit_cast<float>(bits);
    }
    static const float kAwkward[] = {
        0.0f,
        -0.0f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        0.5f,
    };
    const unsigned v = b / 4;  // 0..63
    if (v < std::size(kAwkward)) return kAwkward[v];
    return static_cast<float>(static_cast<int>(v) - 38);  // -26 .. 25, for ties
  }

 private:
  char take() {
    if (bytes_.empty()) return 0;
    const char c = bytes_.front();
    bytes_.remove_prefix(1);
    return c;
  }
  std::string_view bytes_;
};

// The look-up as written in the table's contract: a scan in file order.
std::int32_t firstAbove(const std::vector<float>& keys, float x) {
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k] > x) return static_cast<std::int32_t>(k + 1);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Floats values(input.substr(1));
  std::vector<float> lookups(static_cast<unsigned char>(input[0]) % 32 + 1);
  for (float& x : lookups) x = values.next();
  std::vector<float> keys;
  while (!values.empty()) keys.push_back(values.next());
  // Long tables of one pattern repeated reach the second level of the index.
  if (!keys.empty() && (input[0] & 0x80)) {
    const std::size_t n = keys.size();
    for (std::size_t i = 0; keys.size() < 40 * beamcorr::driver::kBucketEntries; ++i) keys.push_back(keys[i % n]);
  }

  const beamcorr::driver::BeamIndex index(keys);
  for (float x : lookups) require(index.entryFor(x) == firstAbove(keys, x), "look-up differs from the scan");
  // Every key of the table is a look-up key too: ties and equal neighbours.
  const std::size_t step = keys.size() / 128 + 1;
  for (std::size_t k = 0; k < keys.size(); k += step)
    require(index.entryFor(keys[k]) == firstAbove(keys, keys[k]), "look-up of a table key differs");
  return 0;
}
