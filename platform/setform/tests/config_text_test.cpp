/*
 * Checks the configuration text against forms parsed from short texts, using each form's defaults
 * as the image.
 */
#include "platform/setform/config_text.h"

#include <gtest/gtest.h>

namespace fb::setform {
namespace {

// Adds the format line that each form must begin with. A text that does not parse is reported as a
// failure, but the test goes on with the form it got.
CfgForm Form(const std::string& body) {
  CfgForm f;
  std::string error;
  EXPECT_TRUE(ParseCfgForm("fbcfg 1\n" + body, f, &error)) << error;
  return f;
}

TEST(ConfigText, EntriesInFileOrderWithTheirValues) {
  const CfgForm f = Form(
      "image 40\ndefault 0 34 12\ndefault 14 0D 00\n"
      "item 0 2 0 Checksum\n"
      "item 0xE 2 101 Fuse\nfield 0 2 Osc\nchoice 1 XT\nfield 2 2 Mode\nchoice 0 A\n"
      "item 0x10 0x18 8 Serial code\n"
      "item 0 1 0 First byte\n"
      "item 0 3 0 Key\nbytes\n");
  // Bytes 34 12 read low byte first as 0x1234. Fuse is 0x000D: its low two bits are 1, named XT,
  // and the next two are 3, which has no choice and shows as 0x3.
  EXPECT_EQ(BuildConfigText(f, f.defaults),
            "Checksum(0-2)<0>:0x1234;||"
            "Fuse(E-2)<101>:Osc=XT;Mode=0x3;||"
            "Serial code(10-18)<8>:FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF...;||"
            "First byte(0-1)<0>:0x34;||"
            "Key(0-3)<0>:34 12 FF;||");
}

TEST(ConfigText, EmptyFormGivesEmptyText) {
  const CfgForm f = Form("image 1\n");
  EXPECT_EQ(BuildConfigText(f, f.defaults), "");
}

// The limit ends the text before the first entry that does not fit, so a reader never sees half
// an entry (nor half a UTF-8 character).
TEST(ConfigText, CutAtAnEntryBoundary) {
  std::string body = "image 4096\n";
  for (int i = 0; i < 256; ++i) body += "item " + std::to_string(i) + " 1 1 配置项目配置项目配置项目" + std::to_string(i) + "\n";
  const CfgForm f = Form(body);
  const std::string text = BuildConfigText(f, f.defaults);
  EXPECT_LE(text.size(), kMaxConfigText);
  // An entry here takes at most 56 bytes: 39 of caption, 10 of address, length and code, 5 of
  // value and the closing "||". Fewer than that can stay unused at the cut, so 60 is enough.
  EXPECT_GT(text.size(), kMaxConfigText - 60);
  EXPECT_EQ(text.substr(text.size() - 2), "||");
  EXPECT_EQ(BuildConfigText(f, f.defaults, 5), "");
}

}  // namespace
}  // namespace fb::setform
