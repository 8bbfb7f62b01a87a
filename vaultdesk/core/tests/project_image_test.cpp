// The project parser and the medium layout, checked against the image codec's strict reader.

#include <gtest/gtest.h>

#include <cstring>

#include "base/ccrc.h"
#include "libs/offline_image/image_reader.h"
#include "vaultdesk/core/project_image.h"
#include "vaultdesk/core/testing/sample_project.h"

namespace fb::vault {
namespace {

using testing::SampleImage;
using testing::SampleProject;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

TEST(ProjectLayout, BothMediaParseBackEqualAndReadAsTheSameProject) {
  auto source = SampleImage("P1", 300000, 7, 42);
  CProjectImage p;
  ASSERT_EQ(ParseProject(p, source), 1);
  EXPECT_EQ(p.Name(), "P1");
  EXPECT_EQ(p.quantity, 42);
  offline::OfflineImage expected = SampleProject("P1", 300000, 7, 42);
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    SCOPED_TRACE(m == Medium::Cf ? "CF" : "FLASH");
    const OffsetUnit unit = m == Medium::Cf ? OffsetUnit::Sectors : OffsetUnit::Bytes;
    auto laid = BuildMediumImage(p, m);
    CProjectImage back;
    ASSERT_EQ(ParseProject(back, laid, unit), 1);
    EXPECT_EQ(BuildMediumImage(back, m), laid);
    EXPECT_FALSE(back.quantity);  // a medium keeps it in its quantity table

    // The codec's strict reader sees the same project, checksum included.
    offline::OfflineImage decoded;
    offline::ReadOptions options;
    options.offsetUnit = static_cast<std::uint32_t>(unit);
    ASSERT_EQ(offline::ReadOfflineImage(laid, decoded, options), offline::ImageFault{});
    EXPECT_EQ(decoded.zones, expected.zones);
    EXPECT_EQ(decoded.menu, expected.menu);
    EXPECT_EQ(decoded.algorithm, expected.algorithm);
    EXPECT_EQ(decoded.serial, expected.serial);
    EXPECT_EQ(decoded.info.time, expected.info.time);
    EXPECT_EQ(decoded.info.maker, expected.info.maker);

    // The information block: the length before it and the checksum of those bytes.
    const std::size_t at = laid.size() - kInfoBlock;
    EXPECT_EQ(Be32(&laid[at]), at);
    EXPECT_EQ(Be32(&laid[at + 4]), CCRC::Signature(std::span(laid.data(), at)));
  }
  // CF: every zone on a 128 KiB boundary; offsets in sectors.
  auto cf = BuildMediumImage(p, Medium::Cf);
  CProjectImage back;
  ASSERT_EQ(ParseProject(back, cf, OffsetUnit::Sectors), 1);
  for (const auto& z : back.zones) EXPECT_EQ(z.offset % (0x20000 / 512), 0u);
  // An export carries the quantity.
  auto exported = BuildMediumImage(p, Medium::Flash, 42);
  ASSERT_EQ(ParseProject(back, exported), 1);
  EXPECT_EQ(back.quantity, 42);
}

TEST(ProjectParse, Edges) {
  CProjectImage p;
  const std::uint8_t zero[] = {0};
  EXPECT_EQ(ParseProject(p, zero), 0);
  // A record of a type the parser does not know is skipped; one running past the end ends with success.
  const std::uint8_t unknown[] = {1, 0, 2, 'A', 0, 11, 0, 1, 9, 2, 0, 2, 'C', 0, 0};
  ASSERT_EQ(ParseProject(p, unknown), 1);
  EXPECT_EQ(p.Name(), "A");
  EXPECT_EQ(p.chip.size(), 5u);
  const std::uint8_t tail[] = {1, 0, 2, 'A', 0, 14, 0, 9, 1};
  EXPECT_EQ(ParseProject(p, tail), 1);
  // A second record of a type already held is passed over.
  const std::uint8_t twice[] = {1, 0, 2, 'A', 0, 1, 0, 2, 'B', 0, 0};
  ASSERT_EQ(ParseProject(p, twice), 1);
  EXPECT_EQ(p.Name(), "A");
}

// Images beyond what a parsed project can hold, or that lead outside themselves, are refused.
TEST(ProjectParse, RefusesImagesPastTheLimits) {
  auto source = SampleImage("P1", 4000, 3);
  CProjectImage p;
  ASSERT_EQ(ParseProject(p, source), 1);
  auto find = [&](std::vector<std::uint8_t>& img, std::uint8_t type) -> std::size_t {
    for (std::size_t pos = 0; img[pos] != 0;) {
      if (img[pos] == type) return pos;
      pos += 3 + (img[pos + 1] << 8 | img[pos + 2]);
    }
    ADD_FAILURE() << "no record " << int(type);
    return 0;
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"zone length bit 31", [&](auto& img) { img[find(img, 7) + 4 + 4] |= 0x80; }},
      {"zone data past the end", [&](auto& img) { img[find(img, 7) + 4 + 5] = 0x7F; }},
      {"7 zones", [&](auto& img) { img[find(img, 7) + 3] = 7; }},
      {"7 power-pin blocks", [&](auto& img) { img[find(img, 12) + 3] = 7; }},
      {"64 menu entries", [&](auto& img) { img[find(img, 13) + 3] = 64; }},
      {"menu help offset 0", [&](auto& img) { std::memset(&img[find(img, 13) + 4 + 17], 0, 4); }},
      {"info record of 5 bytes", [&](auto& img) { img[find(img, 255) + 2] = 5; }},
      {"info block past the end", [&](auto& img) { img[find(img, 255) + 3] = 0x7F; }},
      {"algorithm past the end", [&](auto& img) { img[find(img, 4) + 3] = 0x7F; }},
      {"unterminated help", [&](auto& img) {
         std::size_t help = Be32(&img[find(img, 13) + 4 + 17]);
         img.resize(help + 2);
         img[help] = img[help + 1] = 'x';
       }},
      {"name over 256 bytes", [&](auto& img) {
         std::size_t at = find(img, 1);
         img[at + 1] = 1;  // 256 + value bytes: runs into the next records, which stay in the image
       }},
      {"quantity past the end", [&](auto& img) { img = {1, 0, 2, 'A', 0, 10, 0, 2, 0xFF}; }},
      // Bytes that walk cleanly but name no project.
      {"64 bytes of 0xA5", [&](auto& img) { img.assign(64, 0xA5); }},
      {"no name record", [&](auto& img) { img = {11, 0, 1, 9, 2, 0, 2, 'C', 0, 0}; }},
      {"empty name", [&](auto& img) { img[find(img, 1) + 3] = 0; }},
  };
  for (const Case& c : cases) {
    auto img = source;
    c.spoil(img);
    EXPECT_EQ(ParseProject(p, img), 0) << c.what;
  }
}

TEST(ProjectHead, ListsNameChipPasswordAndInformation) {
  auto source = SampleImage("Head", 1000, 5);
  CProjectImage p;
  ASSERT_EQ(ParseProject(p, source), 1);
  for (Medium m : {Medium::Flash, Medium::Cf}) {
    auto laid = BuildMediumImage(p, m);
    CProjectFileInfo e;
    e.size = laid.size() + 1000;
    std::span<const std::uint8_t> head(laid.data(), std::min<std::size_t>(laid.size(), kHeadRead));
    auto read = [&](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
      if (offset + n > laid.size()) return false;
      std::memcpy(out, laid.data() + offset, n);
      return true;
    };
    ASSERT_EQ(ParseHead(head, m, e, read), HeadResult::Ok);
    EXPECT_EQ(e.name, "Head");
    EXPECT_EQ(e.chip, "AT29C040A");
    EXPECT_EQ(e.maker, "ATMEL");
    EXPECT_EQ(e.remark, "a remark");
    EXPECT_EQ(e.date, "2026-12-14/02:30:59");
    EXPECT_FALSE(e.protectedByPassword);
  }
  CProjectFileInfo e;
  auto never = [](std::uint64_t, std::uint8_t*, std::size_t) { return false; };
  // The long-length form of the name record; a name longer than 255 bytes is refused.
  const std::uint8_t longForm[] = {1, 0xFF, 0xFF, 3, 'a', 'b', 'c', 3, 0, 4, 1, 2, 3, 4, 0};
  ASSERT_EQ(ParseHead(longForm, Medium::Flash, e, never), HeadResult::Ok);
  EXPECT_EQ(e.name, "abc");
  EXPECT_TRUE(e.protectedByPassword);
  std::vector<std::uint8_t> tooLong = {1, 1, 0};
  tooLong.resize(3 + 256, 'n');
  tooLong.push_back(0);
  EXPECT_EQ(ParseHead(tooLong, Medium::Flash, e, never), HeadResult::BadName);
  const std::uint8_t badChip[] = {1, 0, 2, 'a', 0, 2, 0x7F, 0xFF, 'c'};
  EXPECT_EQ(ParseHead(badChip, Medium::Flash, e, never), HeadResult::Mismatch);
  // An information record reaching past the head read is not followed.
  const std::uint8_t infoPast[] = {1, 0, 2, 'a', 0, 255, 0, 6, 0, 0};
  EXPECT_EQ(ParseHead(infoPast, Medium::Flash, e, never), HeadResult::Ok);
}

}  // namespace
}  // namespace fb::vault
