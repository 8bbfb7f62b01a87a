/*
 * Pins a 32-bit signature to known values, then uses the bitwise form as the reference for the
 * fast one. Known rows and repeated calls go through Calculate, while the static forms are
 * compared on seeded random data. The last step joins the signatures of two parts and expects that
 * of the whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "base/ccrc.h"

namespace fb {
namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  return std::vector<std::uint8_t>(v.begin(), v.end());
}

TEST(CCRC, KnownSignatures) {
  struct Row {
    std::vector<std::uint8_t> data;
    std::uint8_t expected[4];
  };
  const Row rows[] = {
      {{}, {0x00, 0x00, 0x00, 0x00}},
      {Bytes({'a', 'b', 'c'}), {0x00, 0x07, 0xE0, 0x1D}},
      {Bytes({0xFF}), {0x00, 0x05, 0x25, 0x29}},
  };
  CCRC crc;
  for (const Row& r : rows) {
    // The filler makes an untouched buffer fail, so even empty input must have its four zero bytes
    // written.
    std::uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    crc.Calculate(r.data.data(), r.data.size(), out);
    EXPECT_EQ(0, std::memcmp(out, r.expected, 4)) << r.data.size();
  }
}

TEST(CCRC, CallsDoNotChain) {
  CCRC crc;
  auto abc = Bytes({'a', 'b', 'c'});
  std::uint8_t first[4], second[4];
  crc.Calculate(abc.data(), abc.size(), first);
  crc.Calculate(abc.data(), abc.size(), second);
  EXPECT_EQ(0, std::memcmp(first, second, 4));
}

TEST(CCRC, FoldHappensAfterTheShift) {
  // 32 bytes of 0x01 walk a bit up to bit 31; the next byte must fold it in after shifting.
  std::vector<std::uint8_t> data(31, 0);
  // The 1 enters at bit 0 and 31 zeros shift it to bit 31; the 33rd byte pushes it out, leaving
  // only the feedback 0x00400007.
  data.insert(data.begin(), 1);
  data.push_back(0);
  std::uint32_t before = CCRC::SignatureBitwise(std::span(data).first(32));
  EXPECT_EQ(before, 0x80000000u);
  EXPECT_EQ(CCRC::Signature(data), 0x00400007u);
}

TEST(CCRC, FastFormMatchesTheBitRegister) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> data(100000);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 1000u, 99999u, 100000u}) {
    std::span<const std::uint8_t> part(data.data(), n);
    EXPECT_EQ(CCRC::Signature(part), CCRC::SignatureBitwise(part)) << n;
  }
  std::vector<std::uint8_t> ones(4096, 0xFF);
  EXPECT_EQ(CCRC::Signature(ones), CCRC::SignatureBitwise(ones));
  // Parts signed apart combine into the whole.
  for (std::size_t cut : {0u, 1u, 4095u, 50000u, 100000u}) {
    const auto a = std::span<const std::uint8_t>(data).first(cut);
    const auto b = std::span<const std::uint8_t>(data).subspan(cut);
    // Combine needs the second part's length to advance the first signature past it; cuts 0 and
    // 100000 leave one part empty.
    EXPECT_EQ(CCRC::Combine(CCRC::SignatureBitwise(a), CCRC::SignatureBitwise(b), b.size()),
              CCRC::SignatureBitwise(data))
        << cut;
  }
}

}  // namespace
}  // namespace fb
