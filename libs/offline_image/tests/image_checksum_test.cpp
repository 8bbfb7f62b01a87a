/*
 * Compares ImageChecksum with CCRC::SignatureBitwise over a long and a short run of pseudo-random
 * bytes, which the fixed seed makes the same on each run.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/ccrc.h"
#include "libs/offline_image/image_checksum.h"

namespace fb::offline {
namespace {

TEST(ImageChecksum, PartsSignedApartGiveTheWholeSignature) {
  std::vector<std::uint8_t> data((9u << 20) + 13);
  std::mt19937 rng(3);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  EXPECT_EQ(ImageChecksum(data), CCRC::SignatureBitwise(data));
  EXPECT_EQ(ImageChecksum(std::span(data).first(1000)), CCRC::SignatureBitwise(std::span(data).first(1000)));
}

}  // namespace
}  // namespace fb::offline
