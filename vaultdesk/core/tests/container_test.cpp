// The export container: sizes, round trips whatever the key, what the unpacking detects and what
// it refuses.

#include <gtest/gtest.h>

#include <cstring>

#include "vaultdesk/core/container.h"

namespace fb::vault {
namespace {

std::vector<std::uint8_t> Image(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return v;
}

TEST(Container, RoundTripsWithAnyKey) {
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u}) {
    auto image = Image(n);
    auto inner = InnerOfImage(image);
    auto a = ScrambleInner(inner), b = ScrambleInner(inner);
    ASSERT_EQ(a.size(), n + 79) << n;
    for (auto file : {a, b}) {
      ASSERT_EQ(UnpackImportFile(file), UnpackResult::Ok) << n;
      EXPECT_EQ(file, inner);
      ASSERT_TRUE(StripExportHeader(file));
      EXPECT_EQ(file, image);
    }
  }
  // Two exports differ in key, check byte and scrambled bytes.
  auto inner = InnerOfImage(Image(200));
  std::uint8_t k1[16], k2[16];
  for (int i = 0; i < 16; ++i) k1[i] = static_cast<std::uint8_t>(i), k2[i] = static_cast<std::uint8_t>(3 * i + 1);
  auto a = ScrambleInner(inner, k1), b = ScrambleInner(inner, k2);
  EXPECT_NE(a[0], b[0]);
  EXPECT_NE(std::vector(a.begin() + 1, a.end() - 16), std::vector(b.begin() + 1, b.end() - 16));
  // The version header.
  EXPECT_STREQ(reinterpret_cast<const char*>(inner.data()), "20070909.1001");
}

TEST(Container, WhatUnpackingDetects) {
  auto inner = InnerOfImage(Image(300));
  auto file = ScrambleInner(inner);
  auto checkByte = file;
  checkByte[0] ^= 1;
  EXPECT_EQ(UnpackImportFile(checkByte), UnpackResult::WrongCheckCode);
  // A changed scrambled byte or parity byte: the parity no longer holds.
  auto scrambled = file;
  scrambled[100] ^= 0x40;
  EXPECT_EQ(UnpackImportFile(scrambled), UnpackResult::Damaged);
  auto parity = file;
  parity[42 + inner.size()] ^= 0x40;
  EXPECT_EQ(UnpackImportFile(parity), UnpackResult::Damaged);
  EXPECT_EQ(UnpackImportFile(file), UnpackResult::Ok);
  EXPECT_EQ(file, inner);
}

TEST(Container, RefusesShortFilesAndLengthsPastTheEnd) {
  std::vector<std::uint8_t> short58(58, 0);
  EXPECT_EQ(UnpackImportFile(short58), UnpackResult::Malformed);
  // A container cut in the middle: its inner length says more than the file holds.
  auto file = ScrambleInner(InnerOfImage(Image(100)));
  std::vector<std::uint8_t> cut(file.begin(), file.begin() + 60);
  cut.insert(cut.end(), file.end() - 16, file.end());
  EXPECT_EQ(UnpackImportFile(cut), UnpackResult::Malformed);

  // Block tables: two typed blocks before the image; a table or block past the end is refused.
  std::vector<std::uint8_t> withBlocks(20, 0);
  std::memcpy(withBlocks.data(), kExportVersion, sizeof kExportVersion);
  withBlocks[16] = 2;
  const std::uint8_t table[16] = {36, 0, 0, 0, 3, 0, 0, 0, 39, 0, 0, 0, 2, 0, 0, 0};
  withBlocks.insert(withBlocks.end(), table, table + 16);
  const std::uint8_t blocks[5] = {1, 'x', 'y', 2, 'z'};
  withBlocks.insert(withBlocks.end(), blocks, blocks + 5);
  auto image = Image(50);
  withBlocks.insert(withBlocks.end(), image.begin(), image.end());
  auto stripped = withBlocks;
  ASSERT_TRUE(StripExportHeader(stripped));
  EXPECT_EQ(stripped, image);
  auto tooMany = withBlocks;
  tooMany[16] = 0xFF;
  EXPECT_FALSE(StripExportHeader(tooMany));
  auto longBlock = withBlocks;
  longBlock[20 + 8 + 4] = 0xFF;
  longBlock[20 + 8 + 5] = 0xFF;
  EXPECT_FALSE(StripExportHeader(longBlock));
}

// A file may be longer than its head states: only the stated inner block is read, and it is the
// one exported. A stated block that does not fit the file, or that cannot hold the version header
// (a file of zeros states an empty one), is refused from the head and key alone.
TEST(Container, ALongerFileIsReadToTheStatedLength) {
  const auto inner = InnerOfImage(Image(100));
  const auto file = ScrambleInner(inner);
  const std::span<const std::uint8_t> all(file);
  const std::int64_t stated = static_cast<std::int64_t>(inner.size() + kContainerFixed);
  for (std::int64_t delta : {-17, -1, 0, 1, 16, 4096}) {
    SCOPED_TRACE(delta);
    const UnpackResult expected = delta >= 0 ? UnpackResult::Ok : UnpackResult::Malformed;
    std::uint64_t innerLength = 0;
    EXPECT_EQ(CheckContainerHead(all.first(kContainerHead), all.last(kContainerKey),
                                 static_cast<std::uint64_t>(stated + delta), &innerLength),
              expected);
    if (expected == UnpackResult::Ok) {
      EXPECT_EQ(innerLength, inner.size());
    }
    // The file itself, cut or padded in front of its key.
    std::vector<std::uint8_t> bytes(file.begin(), file.end() - kContainerKey);
    bytes.resize(static_cast<std::size_t>(static_cast<std::int64_t>(bytes.size()) + delta), 0);
    bytes.insert(bytes.end(), file.end() - kContainerKey, file.end());
    ASSERT_EQ(UnpackImportFile(bytes), expected);
    if (expected == UnpackResult::Ok) {
      EXPECT_EQ(bytes, inner);
    }
  }
  // What is read of it: the head, the inner block and the parity byte, then the key.
  EXPECT_EQ(ContainerBytesRead(inner.size()) + kContainerKey, file.size());
  // A file of zeros: its check byte fits its zero key, and its head states an empty inner block.
  const std::vector<std::uint8_t> zeros(4096, 0);
  EXPECT_EQ(CheckContainerHead(std::span(zeros).first(kContainerHead), std::span(zeros).last(kContainerKey),
                               std::uint64_t{1} << 30),
            UnpackResult::Malformed);
  auto zeroFile = zeros;
  EXPECT_EQ(UnpackImportFile(zeroFile), UnpackResult::Malformed);
  // An inner block one byte short of the version header.
  auto shortInner = ScrambleInner(std::vector<std::uint8_t>(kExportHeaderSize - 1, 0));
  EXPECT_EQ(UnpackImportFile(shortInner), UnpackResult::Malformed);
}

// What every container's head holds, read with its key whatever its check byte says; a head read
// with another key, or bytes that are no container, hold something else.
TEST(Container, AHeadReadsAsAContainersOnlyWithItsKey) {
  const std::vector<std::uint8_t> zeros(kContainerFixed, 0), other(kContainerKey, 0x5C);
  for (std::size_t n : {kExportHeaderSize, std::size_t{700}}) {
    SCOPED_TRACE(n);
    auto file = ScrambleInner(std::vector<std::uint8_t>(n, 0xA7));
    const auto head = std::span(file).first(kContainerHead);
    const auto key = std::span(file).last(kContainerKey);
    EXPECT_TRUE(ContainerHeadReadable(head, key));
    for (std::uint8_t flip : {0x01, 0x0F, 0x80}) {
      auto altered = file;
      altered[0] ^= flip;
      EXPECT_TRUE(ContainerHeadReadable(std::span(altered).first(kContainerHead), key)) << int{flip};
    }
    EXPECT_FALSE(ContainerHeadReadable(head, other));
    EXPECT_FALSE(ContainerHeadReadable(std::span(zeros).first(kContainerHead), key));
  }
}

}  // namespace
}  // namespace fb::vault
