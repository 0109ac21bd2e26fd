// SPDX-License-Identifier: MIT
// The beam look-up must pick exactly the entry a plain scan in file order
// picks: the first whose key is strictly greater than the lookupKey.
#include "driver/beam_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "driver/beam_index.h"

namespace {

using beamcorr::driver::BeamIndex;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::int32_t firstByScan(const std::vector<float>& keys, float lookupKey) {
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (keys[k] > lookupKey) return static_cast<std::int32_t>(k) + 1;
  return 0;
}

// Checks every key of the table, its neighbours, and the special values as lookupKeys.
void expectSameAsScan(const std::vector<float>& keys, std::vector<float> probes = {}) {
  const BeamIndex index(keys);
  for (float key : keys) {
    probes.push_back(key);
    probes.push_back(std::nextafter(key, -kInf));
    probes.push_back(std::nextafter(key, kInf));
  }
  for (float p : {0.0f, -0.0f, kInf, -kInf, kNaN, -kNaN, 1.0f, -1.0f}) probes.push_back(p);
  for (float p : probes) ASSERT_EQ(index.entryFor(p), firstByScan(keys, p)) << "lookupKey " << p;
}

TEST(BeamLookup, WorkedExampleAndRules) {
  const std::vector<float> keys{0.8f, 1.0f, 1.2f, 1.6f};
  const BeamIndex index(keys);
  EXPECT_EQ(index.entryFor(0.75f), 1);
  EXPECT_EQ(index.entryFor(1.0f), 3);  // an equal key does not match
  EXPECT_EQ(index.entryFor(1.6f), 0);
  EXPECT_EQ(index.entryFor(kNaN), 0);
  EXPECT_EQ(BeamIndex(std::vector<float>{5.0f, 2.0f, 3.0f}).entryFor(1.0f), 1);
  EXPECT_EQ(BeamIndex(std::vector<float>{}).entryFor(-kInf), 0);
}

TEST(BeamLookup, SignedZerosCompareEqual) {
  EXPECT_EQ(BeamIndex(std::vector<float>{-0.0f, 0.0f, 1.0f}).entryFor(0.0f), 3);
  EXPECT_EQ(BeamIndex(std::vector<float>{0.0f, -0.0f, 1.0f}).entryFor(-0.0f), 3);
  EXPECT_EQ(BeamIndex(std::vector<float>{-0.0f, 0.0f}).entryFor(-1.0f), 1);
}

TEST(BeamLookup, AdversarialTablesMatchTheScan) {
  const std::vector<std::vector<float>> tables{
      {kNaN, kNaN, kNaN},
      {kNaN, 1.0f, kNaN, 2.0f},
      {-kNaN, -kInf, kNaN, -kInf},
      {kInf, 1.0f, 2.0f},
      {-kInf, -kInf, 0.0f},
      {3.0f, 3.0f, 3.0f, 4.0f, 4.0f},
      {5.0f, 4.0f, 3.0f, 2.0f, 1.0f},
      {1.0f, 5.0f, 2.0f, 6.0f, 0.5f, 7.0f},
      {0.0f, -0.0f, 0.0f, -0.0f},
      {-0.0f, kNaN, 0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()},
      {std::numeric_limits<float>::max(), kInf, -std::numeric_limits<float>::max()},
  };
  for (const auto& keys : tables) expectSameAsScan(keys);
}

TEST(BeamLookup, RandomTablesMatchTheScan) {
  std::mt19937 random(12345);
  const std::vector<float> pool{kNaN, kInf, -kInf, 0.0f, -0.0f, 1.0f, -1.0f, 2.5f};
  for (int round = 0; round < 300; ++round) {
    // Tables of one to a few buckets, so that bucket edges are crossed.
    const std::size_t size = random() % (3 * beamcorr::driver::kBucketEntries + 2);
    std::vector<float> keys;
    for (std::size_t k = 0; k < size; ++k) {
      switch (random() % 4) {
        case 0:
          keys.push_back(pool[random() % pool.size()]);
          break;  // special or tied values
        case 1:
          keys.push_back(static_cast<float>(k) * 0.25f);
          break;  // rising run
        default:
          keys.push_back(std::uniform_real_distribution<float>(-10.0f, 10.0f)(random));
          break;
      }
    }
    std::vector<float> probes;
    for (int p = 0; p < 20; ++p) probes.push_back(std::uniform_real_distribution<float>(-12.0f, 12.0f)(random));
    expectSameAsScan(keys, probes);
  }
}

// Long tables cut into many buckets: rising keys over several binary orders
// of both signs, with ties, NaNs, zeros of both signs and plateaus, probed
// at and around every key.
TEST(BeamLookup, ManyBucketsMatchTheScan) {
  std::mt19937 random(2026);
  for (int round = 0; round < 12; ++round) {
    const std::size_t size = 40 * beamcorr::driver::kBucketEntries + random() % 4000;
    std::vector<float> keys;
    float key = -std::ldexp(1.0f, static_cast<int>(random() % 20));
    for (std::size_t k = 0; k < size; ++k) {
      switch (random() % 16) {
        case 0:
          keys.push_back(kNaN);
          break;
        case 1:
          keys.push_back(random() % 2 ? 0.0f : -0.0f);
          break;
        case 2:
          keys.push_back(keys.empty() ? key : keys.back());
          break;  // a tie with the previous key
        default:
          key += std::ldexp(1.0f, static_cast<int>(random() % 12) - 6) * static_cast<float>(random() % 7);
          keys.push_back(key);
      }
    }
    expectSameAsScan(keys);
  }
}

}  // namespace
