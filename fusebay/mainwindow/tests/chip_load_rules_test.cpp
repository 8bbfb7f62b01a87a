#include <gtest/gtest.h>

#include <fstream>

#include "fusebay/buffer/tests/buffer_fixture.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/common/testing/test_folder.h"
#include "fusebay/mainwindow/chip_load_rules.h"
#include "platform/pof/pof_file.h"

namespace fb {
namespace {

using testing::ByteVec;

// A chip of our making per rule: its key texts, four byte zones, and the rules object on them.
struct RulesRig {
  CBasicInfo chip;
  CZoneBuffer buffer;
  std::vector<std::uint8_t> defaults;
  testing::ScriptedPrompt prompt;

  explicit RulesRig(std::initializer_list<int> sizes = {64, 16, 16, 16}) {
    int z = 0;
    for (int size : sizes) {
      tgZoneInfo& info = chip.Zone[static_cast<std::size_t>(z)];
      info.Present = size > 0;
      info.Size = size;
      info.Begin = 0;
      info.End = size - 1;
      testing::Define(buffer, z, {.size = static_cast<std::uint32_t>(size ? size : 1), .init = 0x55, .enable = size > 0});
      ++z;
    }
  }
  void Keys(const char* maker, const char* type, const char* family = "", const char* key = "",
            const char* config = "") {
    chip.ChipName = "CHIP";
    chip.Maker = maker;
    chip.ChipType = type;
    chip.Family = family;
    chip.SpecialKey = key;
    chip.ConfigFile = config;
    chip.UpdateRules();
  }
  CChipLoadRules Rules() { return CChipLoadRules(chip, buffer, defaults, prompt); }
  ByteVec Zone(int z) { return testing::Contents(buffer, z); }
};

TEST(ChipLoadRules, ZoneOffsetsAndProtectLists) {
  struct Row {
    const char* text;
    bool word, ok;
    std::vector<std::uint32_t> values;
  } rows[] = {
      {"4200", false, true, {0x4200}},
      {"4000;400E", false, true, {0x4000, 0x400E}},
      {" 2100 ; 2107 ", true, true, {0x4200, 0x420E}},
      {"1;2;3;4;5", false, true, {1, 2, 3, 4}},
      {"", false, true, {}},
      {"12;zz", false, false, {0x12}},
      {"80000000", true, false, {}},  // doubled, it would wrap
      {"123456789", false, false, {}},
  };
  for (const Row& r : rows) {
    int count = 0;
    std::uint32_t values[4] = {};
    EXPECT_EQ(r.ok, ParseZoneOffsets(r.text, count, values, r.word)) << r.text;
    EXPECT_EQ(r.values, std::vector<std::uint32_t>(values, values + count)) << r.text;
  }
  EXPECT_EQ((ByteVec{0xFF, 0xCF}), RenesasProtectValues("RENESAS_POPUP:FF,CF"));
  EXPECT_EQ((ByteVec{0x0F, 0x0C}), RenesasProtectValues("RENESAS_POPUP F,C"));
  EXPECT_EQ((ByteVec{0x12}), RenesasProtectValues("RENESAS_POPUP:XY,12,100"));
  EXPECT_TRUE(RenesasProtectValues("OTHER:FF").empty());
  std::string many = "RENESAS_POPUP:";
  for (int i = 0; i < 300; ++i) many += "1,";
  EXPECT_EQ(256u, RenesasProtectValues(many).size());
}

TEST(ChipLoadRules, ConfigurationZoneRules) {
  {  // MICROCHIP: masked by the defaults it has, byte 8 of a PIC16F62xA marked.
    RulesRig rig({64, 0, 0, 12});
    rig.Keys("MICROCHIP", "MCU", "", "", "PIC16F62xA.cfg");
    rig.defaults = ByteVec(40, 0x0F);  // longer than zone 3
    CChipLoadRules rules = rig.Rules();
    rules.AfterRange(3);
    ByteVec expect(12, 0x05);
    expect[8] = 0x05 | 0x1E;
    EXPECT_EQ(expect, rig.Zone(3));
    rig.defaults.clear();  // no defaults: as read
    const ByteVec before = rig.Zone(3);
    rules.AfterRange(3);
    EXPECT_EQ(before, rig.Zone(3));
  }
  {  // A PIC24 is left alone.
    RulesRig rig;
    rig.Keys("MICROCHIP", "MCU", "", "PIC24FJXX");
    rig.defaults = ByteVec(4, 0);
    rig.Rules().AfterRange(3);
    EXPECT_EQ(ByteVec(16, 0x55), rig.Zone(3));
  }
  {  // SUNPLUS: bytes 1 and 4..14 after any range.
    RulesRig rig;
    rig.Keys("SUNPLUS", "MCU", "SPMC65PXX");
    rig.Rules().AfterRange(0);
    const ByteVec z = rig.Zone(3);
    for (std::size_t i = 0; i < z.size(); ++i) EXPECT_EQ(i == 1 || (i >= 4 && i <= 14) ? 0xFF : 0x55, z[i]) << i;
  }
  {  // MB95F: zone 3's Begin read from zone 1.
    RulesRig rig;
    rig.Keys("FUJITSU", "MCU", "", "MB95F_SECRET");
    rig.chip.Zone[1].Begin = 0x100;
    rig.chip.Zone[1].End = 0x10F;
    rig.chip.Zone[3].Begin = 0x105;
    const std::uint8_t secret = 0xA7;
    rig.buffer.SetData(1, 5, 1, &secret, true);
    rig.Rules().AfterZones();
    EXPECT_EQ(0xA7, rig.Zone(3)[0]);
  }
  {  // LPC900: every other zone-3 read takes the configuration record.
    RulesRig rig;
    rig.Keys("NXP", "MCU", "P89LPC9xx");
    CChipLoadRules rules = rig.Rules();
    EXPECT_FALSE(rules.Lpc900Mode(0));
    EXPECT_TRUE(rules.Lpc900Mode(3));
    EXPECT_FALSE(rules.Lpc900Mode(3));
    EXPECT_TRUE(rules.Lpc900Mode(3));
  }
}

TEST(ChipLoadRules, ProtectByteWarning) {
  struct Row {
    const char* maker;
    std::uint8_t byte;
    bool warned;
    const char* words;
  } rows[] = {{"RENESAS", 0xCF, false, ""},
              {"RENESAS", 0x00, true, "ROM code protect"},
              {"FUJITSU", 0x00, true, "Security bit"}};
  for (const Row& r : rows) {
    RulesRig rig;
    rig.Keys(r.maker, "MCU");
    rig.chip.Zone[3].Option = "RENESAS_POPUP:FF,CF";
    rig.buffer.SetData(3, 0, 1, &r.byte, true);
    rig.Rules().AfterZones();
    ASSERT_EQ(r.warned ? 1u : 0u, rig.prompt.asked.size()) << r.maker << int{r.byte};
    if (r.warned) {
      EXPECT_EQ("Warning", rig.prompt.asked[0].title);
      EXPECT_NE(std::string::npos, rig.prompt.asked[0].text.find(r.words));
    }
  }
}

TEST(ChipLoadRules, PofLoadWritesTheZonesOnlyWhenTheWholeFileIsGood) {
  const auto dir = testing::FreshTestFolder("pof");
  RulesRig rig({32, 8, 8, 4});
  rig.Keys("ALTERA", "PLD/GAL", "", "MAXII_EPM570");
  rig.chip.ChipName = "MAXII_EPM570";
  ByteVec logic(32), flash1(8, 0x11), flash2(8, 0x22);
  for (std::size_t i = 0; i < logic.size(); ++i) logic[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(ec::Ok, pof::WritePof(dir / "m.pof", "MAXII_EPM570", logic, flash1, flash2, 256));
  std::ofstream(dir / "bad.pof") << "POF";

  LoadRequest request;
  request.file = dir / "m.pof";
  request.FileStart = 4;
  ASSERT_TRUE(rig.Rules().LoadPof(request));
  const ByteVec loaded = rig.Zone(0);
  EXPECT_EQ(ByteVec(logic.begin() + 4, logic.end()), ByteVec(loaded.begin(), loaded.begin() + 28));
  EXPECT_EQ(flash1, rig.Zone(1));
  EXPECT_EQ(flash2, rig.Zone(2));
  EXPECT_EQ(0, rig.Zone(3)[0]);  // the security byte, even when it is 0
  ASSERT_FALSE(rig.prompt.asked.empty());
  EXPECT_EQ("pof", rig.prompt.asked.back().title);

  // A file start past the layout, or a damaged file: nothing changes.
  const ByteVec z0 = rig.Zone(0);
  for (auto [file, start] : {std::pair{"m.pof", 1000u}, std::pair{"bad.pof", 0u}}) {
    request.file = dir / file;
    request.FileStart = start;
    EXPECT_FALSE(rig.Rules().LoadPof(request)) << file;
    EXPECT_EQ(z0, rig.Zone(0));
  }
}

}  // namespace
}  // namespace fb
