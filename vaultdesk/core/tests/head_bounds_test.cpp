// The directory reader's head parse, built with the standard library's own bounds checks (this
// program compiles the parser itself with them): a record whose value has no bytes and starts
// right where the head ends is read without indexing past the head.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vaultdesk/core/project_image.h"

namespace fb::vault {
namespace {

TEST(ProjectHeadBounds, AValueOfNoBytesAtTheHeadsEndIsReadWithinTheHead) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> head;
    std::string name, chip;
  } cases[] = {
      {"a name of no bytes", {1, 0, 0}, "", ""},
      {"the long form's length byte last", {1, 0xFF, 0xFF, 0}, "", ""},
      {"a chip of no bytes after a name", {1, 0, 1, 'a', 2, 0, 0}, "a", ""},
      {"a password of no bytes after a name", {1, 0, 1, 'a', 3, 0, 0}, "a", ""},
  };
  auto never = [](std::uint64_t, std::uint8_t*, std::size_t) { return false; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Medium m : {Medium::Flash, Medium::Cf}) {
      CProjectFileInfo e;
      e.size = 4096;
      ASSERT_EQ(ParseHead(c.head, m, e, never), HeadResult::Ok);
      EXPECT_EQ(e.name, c.name);
      EXPECT_EQ(e.chip, c.chip);
      EXPECT_FALSE(e.protectedByPassword);
    }
  }
}

// The input the head's fuzz target met, framed as the target frames it: the first byte picks the
// medium (CF), the rest is the head.
TEST(ProjectHeadBounds, TheFuzzTargetsFourBytes) {
  const std::uint8_t input[] = {0x01, 0x01, 0x00, 0x00};
  CProjectFileInfo e;
  e.size = 2 * sizeof input;
  EXPECT_EQ(ParseHead(std::span(input).subspan(1), Medium::Cf, e,
                      [](std::uint64_t, std::uint8_t*, std::size_t) { return false; }),
            HeadResult::Ok);
  EXPECT_EQ(e.name, "");
}

}  // namespace
}  // namespace fb::vault
