#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "fusebay/buffer/tests/buffer_fixture.h"
#include "fusebay/common/testing/fakes.h"
#include "base/testing/test_folder.h"
#include "base/messages.h"
#include "fusebay/mainwindow/chip_load_rules.h"
#include "fusebay/mainwindow/load_report.h"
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
  void Option(int z, const char* text, bool word = false) {
    chip.Zone[static_cast<std::size_t>(z)].Option = text;
    chip.Zone[static_cast<std::size_t>(z)].WordMode = word;
  }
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
  // MICROCHIP: masked by the defaults it has; a PIC16F62xA's configuration word, where the load
  // puts it, keeps the bits the chip lacks set in its high byte.
  struct MaskRow {
    const char* option;
    bool word;
    int size;
    std::size_t marked;
  } maskRows[] = {
      {"", false, 12, 8},            // no layout: after the ID bytes
      {"4000;400E", false, 10, 8},   // a zone of the ID bytes and the word
      {"2000;2007", true, 16, 0xE},  // the chip's words in their order: word 0x2007
  };
  for (const MaskRow& m : maskRows) {
    SCOPED_TRACE(m.option);
    RulesRig rig({64, 0, 0, m.size});
    rig.Keys("MICROCHIP", "MCU", "", "", "PIC16F62xA.cfg");
    rig.Option(3, m.option, m.word);
    rig.defaults = ByteVec(40, 0x0F);  // longer than zone 3
    CChipLoadRules rules = rig.Rules();
    rules.AfterRange(3);
    ByteVec expect(static_cast<std::size_t>(m.size), 0x05);
    expect[m.marked] = 0x05 | 0x1E;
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
    // A new load dialog starts with the configuration taken.
    rules.DialogStarts();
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
  std::uint64_t taken = 0;
  ASSERT_TRUE(rig.Rules().LoadPof(request, taken));
  EXPECT_EQ(logic.size(), taken) << "the logic data, without the file's headers or its user flash";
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
    EXPECT_FALSE(rig.Rules().LoadPof(request, taken)) << file;
    EXPECT_EQ(z0, rig.Zone(0));
  }
}

// Intel HEX data records (16 bytes a line at most) for the given runs, then the end record.
std::string IntelHexOf(const std::vector<std::pair<std::uint32_t, ByteVec>>& runs) {
  std::string text;
  char line[80];
  for (const auto& [address, bytes] : runs) {
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
      const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
      const auto a = static_cast<std::uint32_t>(address + at);
      unsigned sum = static_cast<unsigned>(n) + ((a >> 8) & 0xFF) + (a & 0xFF);
      std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), a & 0xFFFF);
      text += line;
      for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%02X", bytes[at + i]);
        text += line;
        sum += bytes[at + i];
      }
      std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
      text += line;
    }
  }
  return text + ":00000001FF\n";
}

ByteVec RisingBytes(std::uint8_t from, std::size_t n) {
  ByteVec b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
  return b;
}

TEST(ChipLoadRules, OldPicLayoutOfEachZone) {
  using Kind = ZoneLayout::Kind;
  struct Row {
    int zone;
    const char* option;
    bool word, readable;
    Kind kind;
    std::uint32_t first;
    int zone3Size = 16;
    std::uint32_t wordAt = 0xE;  // where the configuration word goes in zone 3
    // Zone 3's pieces: (zone offset, file offset, length) each.
    std::vector<std::array<std::uint32_t, 3>> pieces = {};
  } rows[] = {
      {0, "100", false, true, Kind::Placed, 0},  // zone 0 sits where the zones put it
      {1, "4200", false, true, Kind::FromOffset, 0x4200},
      {2, "2100", true, true, Kind::FromOffset, 0x4200},  // a word zone doubles its offsets
      // The word where its file offset lies from the ID words', as the chip orders them: the file
      // keeps the zone's words in order, read as one piece with the words between.
      {3, "4000;400E", false, true, Kind::Pieces, 0, 16, 0xE, {{0, 0x4000, 16}}},
      {3, "2000;2007", true, true, Kind::Pieces, 0, 16, 0xE, {{0, 0x4000, 16}}},
      // A zone of just the ID bytes and the word, or one too short: right after the ID bytes.
      {3, "4000;400E", false, true, Kind::Pieces, 0, 10, 8, {{0, 0x4000, 8}, {8, 0x400E, 2}}},
      {3, "2000;2007", true, true, Kind::Pieces, 0, 15, 8, {{0, 0x4000, 8}, {8, 0x400E, 2}}},
      {3, "4008;4000", false, true, Kind::Pieces, 0, 16, 8, {{0, 0x4008, 8}, {8, 0x4000, 2}}},  // the word before the IDs
      {3, "", false, true, Kind::Pieces, 0, 16, 8, {{0, 0, 8}, {8, 0, 2}}},
      {1, "42G0", false, false, Kind::FromOffset, 0},
      {3, "4000;80000000", true, false, Kind::Pieces, 0},  // wraps when doubled
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.zone) + " " + r.option + " " + std::to_string(r.zone3Size));
    RulesRig rig({64, 16, 16, r.zone3Size});
    rig.Keys("MICROCHIP", "MCU", "", "NoSpecial");
    rig.chip.SpecialKey2 = "OldPICStyle";
    rig.chip.UpdateRules();
    rig.Option(r.zone, r.option, r.word);
    for (bool binary : {false, true}) {
      const ZoneLayout layout = rig.Rules().LayoutOf(r.zone, binary);
      EXPECT_EQ(r.kind, layout.kind);
      EXPECT_EQ(r.readable, layout.readable);
      if (r.kind == Kind::FromOffset) {
        EXPECT_EQ(r.first, layout.fileOffset);
      }
      if (r.kind == Kind::Pieces && r.readable) {
        EXPECT_EQ(r.wordAt, OldPicConfigWordOffset(rig.chip.Zone[3]));
        ASSERT_EQ(static_cast<int>(r.pieces.size()), layout.pieceCount);
        for (std::size_t i = 0; i < r.pieces.size(); ++i) {
          EXPECT_EQ(r.pieces[i][0], layout.pieces[i].zoneOffset) << i;
          EXPECT_EQ(r.pieces[i][1], layout.pieces[i].fileOffset) << i;
          EXPECT_EQ(r.pieces[i][2], layout.pieces[i].length) << i;
        }
      }
    }
  }
  RulesRig plain;  // a chip without the layout keeps the zone order
  plain.Keys("MICROCHIP", "MCU");
  plain.Option(1, "4200");
  EXPECT_EQ(Kind::Placed, plain.Rules().LayoutOf(1, false).kind);
}

// The zone loop of an old PIC chip on a file as such chips' tools write it: code words from 0,
// ID bytes at 0x4000, the configuration word at 0x400E, data EEPROM bytes in the low byte of each
// word from 0x4200.
TEST(ChipLoadRules, OldPicFileLoadsIntoItsZones) {
  const auto dir = testing::FreshTestFolder("oldpic");
  ByteVec eepromWords;
  for (int i = 0; i < 16; ++i) {
    eepromWords.push_back(static_cast<std::uint8_t>(0xE0 + i));
    eepromWords.push_back(0x00);
  }
  const std::string image = IntelHexOf({{0x0, RisingBytes(0x10, 64)}, {0x4000, RisingBytes(0xA0, 8)}, {0x400E, {0x3F, 0x21}},
                                        {0x4200, eepromWords}});
  std::ofstream(dir / "pic.hex") << image;
  // The same bytes 0x20 further on, for a typed file start.
  std::string shifted;
  {
    ByteVec moved(eepromWords);
    shifted = IntelHexOf({{0x20, RisingBytes(0x10, 64)}, {0x4020, RisingBytes(0xA0, 8)}, {0x402E, {0x3F, 0x21}}, {0x4220, moved}});
  }
  std::ofstream(dir / "shifted.hex") << shifted;

  struct Row {
    const char* file;
    std::uint32_t fileStart;
    const char* zone3Option;
    bool ok;
  } rows[] = {
      {"pic.hex", 0, "4000;400E", true},
      {"shifted.hex", 0x20, "4000;400E", true},
      {"pic.hex", 0, "4000;4Z0E", false},  // an unreadable offset fails the load, not a guess
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.file) + " " + r.zone3Option);
    RulesRig rig({64, 16, 0, 10});
    rig.Keys("MICROCHIP", "MCU", "", "NoSpecial");
    rig.chip.SpecialKey2 = "OldPICStyle";
    rig.chip.UpdateRules();
    rig.Option(1, "4200");
    rig.Option(3, r.zone3Option);
    CChipLoadRules rules = rig.Rules();
    CDataFiles files(rig.buffer);
    CLoadPlanner planner(rig.chip.Zone, rig.buffer, files);
    planner.SetRules(&rules);
    LoadRequest request;
    request.file = dir / r.file;
    request.FileFormat = lffIntelHex;
    request.FileStart = r.fileStart;
    request.ZoneMask = 0b1011;
    request.ClearStyle = CLEAR_FF_Style;
    const LoadOutcome out = planner.Run(request);
    EXPECT_EQ(r.ok, out.ok) << std::hex << out.error;
    if (!r.ok) {
      EXPECT_EQ(ec::BadRequest, out.error);
      EXPECT_EQ(ByteVec(10, 0x55), rig.Zone(3));  // zone 3 untouched
      continue;
    }
    EXPECT_EQ(RisingBytes(0x10, 64), rig.Zone(0));
    EXPECT_EQ(RisingBytes(0xE0, 16), rig.Zone(1));  // the low byte of each word
    ByteVec config = RisingBytes(0xA0, 8);
    config.push_back(0x3F);
    config.push_back(0x21);
    EXPECT_EQ(config, rig.Zone(3));
  }
}

TEST(ChipLoadRules, OldPicReportLimit) {
  struct Row {
    const char* maker;
    const char* zone1;
    const char* zone3;
    std::uint32_t limit;
  } rows[] = {
      {"MICROCHIP", "4200", "", 0x4200 + 2 * 16},  // one file word per EEPROM byte
      {"OTHER", "4200", "", 0x4200 + 16},
      {"MICROCHIP", "", "4000;400E", 0x400E + 10 - 8},
      {"MICROCHIP", "", "4100;400E", 0x4100 + 10},
      {"MICROCHIP", "4200", "4000;400E", 0x4220},
      {"MICROCHIP", "", "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.maker) + " " + r.zone1 + " " + r.zone3);
    RulesRig rig({64, 16, 0, 10});
    rig.Keys(r.maker, "MCU", "", "NoSpecial");
    rig.chip.SpecialKey2 = "OldPICStyle";
    rig.chip.UpdateRules();
    rig.Option(1, r.zone1);
    rig.Option(3, r.zone3);
    EXPECT_EQ(std::optional<std::uint32_t>(r.limit), rig.Rules().ReportLimit());
  }
  RulesRig plain;
  plain.Keys("MICROCHIP", "MCU");
  EXPECT_EQ(std::nullopt, plain.Rules().ReportLimit());

  // The limit, when there is one, decides the warning alone.
  UseBuiltInLanguage();
  EXPECT_EQ(Msg(S_OverflowWarning), HexReportWarning(0x4221, false, false, 0x4220u));
  EXPECT_EQ("", HexReportWarning(0x4220, true, false, 0x4220u));
  EXPECT_EQ(Msg(S_OverflowWarning), HexReportWarning(0x10, true, false, std::nullopt));
  EXPECT_EQ(HexBeyondWarning(true), HexReportWarning(0x10, true, true, std::nullopt));
  EXPECT_EQ("", HexReportWarning(0x10, false, false, std::nullopt));
}

TEST(ChipLoadRules, OtpLockBitAfterALoad) {
  UseBuiltInLanguage();
  struct Row {
    bool scanned;
    std::uint32_t lowest, highest;
    std::uint64_t size;
    std::uint8_t lockByte, config, expected;
  } rows[] = {
      {true, 0, 0x20003F, 0, 0xFE, 0x81, 0x80},         // the file reaches the lock byte
      {true, 0, 0x20003F, 0, 0x01, 0x80, 0x81},
      {true, 0, 0x20003F, 0, 0xFE, 0x80, 0x80},         // locked before and after
      {true, 0x20003F, 0x200040, 0, 0xFE, 0x81, 0x81},  // starts at it: left alone
      {true, 0, 0x20003E, 0, 0xFE, 0x81, 0x81},         // ends before it
      {false, 0, 0, 0x200040, 0xFE, 0x81, 0x80},        // a file larger than the lock's address
      {false, 0, 0, 0x20003F, 0xFE, 0x81, 0x81},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.highest) + " " + std::to_string(r.size));
    RulesRig rig({64, 64, 0, 4});
    rig.Keys("AMIC", "SPI FLASH", "", "A25L016_OTP");
    rig.buffer.SetData(1, 0x3F, 1, &r.lockByte, true);
    rig.buffer.SetData(3, 1, 1, &r.config, true);
    LoadedSpan span;
    span.scanned = r.scanned;
    span.lowest = r.lowest;
    span.highest = r.highest;
    span.fileSize = r.size;
    const std::string notice = rig.Rules().AfterLoad(span);
    EXPECT_EQ(r.expected, rig.Zone(3)[1]);
    // A lock is for good: a load that changes it says so.
    const bool locks = (r.config & 1) && !(r.expected & 1), unlocks = !(r.config & 1) && (r.expected & 1);
    EXPECT_EQ(locks ? Txt(T_OtpLockFromFile) : unlocks ? Txt(T_OtpUnlockFromFile) : "", notice);
  }
  // Other chips, and a locked buffer, keep their byte.
  for (bool locked : {false, true}) {
    RulesRig rig({64, 64, 0, 4});
    rig.Keys("AMIC", "SPI FLASH", "", locked ? "A25L016_OTP" : "NoSpecial");
    const std::uint8_t lock = 0xFE, config = 0x81;
    rig.buffer.SetData(1, 0x3F, 1, &lock, true);
    rig.buffer.SetData(3, 1, 1, &config, true);
    rig.buffer.SetLocked(locked);
    LoadedSpan span;
    span.fileSize = 0x400000;
    EXPECT_EQ("", rig.Rules().AfterLoad(span));
    EXPECT_EQ(0x81, rig.Zone(3)[1]);
  }
}

}  // namespace
}  // namespace fb
