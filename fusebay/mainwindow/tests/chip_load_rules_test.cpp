#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>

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

// Program leaves the buffer read-only and a file opened then is loaded into it: each rule's bytes
// go with the file's, as the next Program writes them. A locked buffer takes no load.
TEST(ChipLoadRules, RulesWriteIntoABufferProgramLeftReadOnly) {
  const auto dir = testing::FreshTestFolder("readonly-rules");
  ByteVec logic(32);
  for (std::size_t i = 0; i < logic.size(); ++i) logic[i] = static_cast<std::uint8_t>(0x80 + i);
  ASSERT_EQ(ec::Ok, pof::WritePof(dir / "m.pof", "MAXII_EPM570", logic, ByteVec(8, 0x11), ByteVec(8, 0x22), 256));
  struct Row {
    const char* what;
    std::function<void(RulesRig&)> keys;
    std::function<void(CChipLoadRules&)> run;
    int zone;
    std::size_t at;
    std::uint8_t value;
  } rows[] = {
      {"MICROCHIP mask", [](RulesRig& r) { r.Keys("MICROCHIP", "MCU"); r.defaults = ByteVec(16, 0x0F); },
       [](CChipLoadRules& x) { x.AfterRange(3); }, 3, 0, 0x05},
      {"SUNPLUS bytes", [](RulesRig& r) { r.Keys("SUNPLUS", "MCU", "SPMC65PXX"); },
       [](CChipLoadRules& x) { x.AfterRange(0); }, 3, 1, 0xFF},
      {"MB95F security byte",
       [](RulesRig& r) {
         r.Keys("FUJITSU", "MCU", "", "MB95F_SECRET");
         r.chip.Zone[3].Begin = 5;
         const std::uint8_t secret = 0xA7;
         r.buffer.SetData(0, 5, 1, &secret, true);
       },
       [](CChipLoadRules& x) { x.AfterZones(); }, 3, 0, 0xA7},
      {"POF file",
       [](RulesRig& r) { r.Keys("ALTERA", "PLD/GAL", "", "MAXII_EPM570"); r.chip.ChipName = "MAXII_EPM570"; },
       [&dir](CChipLoadRules& x) {
         LoadRequest request;
         request.file = dir / "m.pof";
         std::uint64_t taken = 0;
         static_cast<void>(x.LoadPof(request, taken));
       },
       0, 3, 0x83},
  };
  for (const Row& r : rows) {
    for (const bool locked : {false, true}) {
      SCOPED_TRACE(std::string(r.what) + (locked ? " locked" : " read-only"));
      RulesRig rig({32, 8, 8, 16});
      r.keys(rig);
      rig.buffer.SetReadOnly(true);
      rig.buffer.SetLocked(locked);
      CChipLoadRules rules = rig.Rules();
      r.run(rules);
      EXPECT_EQ(locked ? 0x55 : r.value, rig.Zone(r.zone)[r.at]);
      EXPECT_TRUE(rig.buffer.GetReadOnly()) << "left as Program left it";
    }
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

  // With a limit: data past it, or data the layout's zones do not take below it, are warned of.
  UseBuiltInLanguage();
  EXPECT_EQ(Msg(S_OverflowWarning), HexReportWarning(0x4221, false, false, 0x4220u));
  EXPECT_EQ(Msg(S_OverflowWarning), HexReportWarning(0x4220, true, false, 0x4220u));
  EXPECT_EQ("", HexReportWarning(0x4220, false, false, 0x4220u));
  EXPECT_EQ(Msg(S_OverflowWarning), HexReportWarning(0x10, true, false, std::nullopt));
  // A larger LPC900's file: the code past the chip and the configuration record taken, both said.
  EXPECT_EQ(Msg(S_OverflowWarning) + "\n\r" + Txt(T_Lpc900ConfigLoaded), HexReportWarning(0x10, true, true, std::nullopt));
  EXPECT_EQ(Txt(T_Lpc900ConfigLoaded), HexReportWarning(0x10, false, true, std::nullopt));
  EXPECT_EQ("", HexReportWarning(0x10, false, false, std::nullopt));
}

TEST(ChipLoadRules, OtpLockBitAfterALoad) {
  UseBuiltInLanguage();
  // What the load's reader stored from the file decides, not the file's size or span; a buffer
  // that Program left read-only takes the lock as it takes the file's bytes.
  enum class Buffer { Editable, ReadOnly, Locked };
  struct Store {
    int zone;
    std::uint32_t offset, length;
  };
  struct Row {
    const char* what;
    std::vector<Store> stored;
    std::uint8_t lockByte, config;
    Buffer buffer;
    std::uint8_t expected;
    std::string notice;
  } rows[] = {
      {"the sector whole", {{1, 0, 64}}, 0xFE, 0x81, Buffer::Editable, 0x80, Txt(T_OtpLockFromFile)},
      {"the lock byte alone", {{1, 0x3F, 1}}, 0x01, 0x80, Buffer::Editable, 0x81, Txt(T_OtpUnlockFromFile)},
      {"locked before and after", {{1, 0, 64}}, 0xFE, 0x80, Buffer::Editable, 0x80, ""},
      {"stops short of it", {{1, 0, 63}}, 0xFE, 0x81, Buffer::Editable, 0x81, ""},
      {"runs around it", {{1, 0, 0x3F}, {0, 0, 64}, {3, 0, 2}}, 0xFE, 0x81, Buffer::Editable, 0x81, ""},
      {"nothing stored", {}, 0xFE, 0x81, Buffer::Editable, 0x81, ""},
      {"read-only, locks", {{1, 0x30, 16}}, 0xFE, 0x81, Buffer::ReadOnly, 0x80, Txt(T_OtpLockFromFile)},
      {"read-only, unlocks", {{1, 0, 64}}, 0xFF, 0xFE, Buffer::ReadOnly, 0xFF, Txt(T_OtpUnlockFromFile)},
      {"locked buffer", {{1, 0, 64}}, 0xFE, 0x81, Buffer::Locked, 0x81, Txt(T_OtpLockNotTaken)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    RulesRig rig({64, 64, 0, 4});
    rig.Keys("AMIC", "SPI FLASH", "", "A25L016_OTP");
    rig.buffer.SetData(1, 0x3F, 1, &r.lockByte, true);
    rig.buffer.SetData(3, 1, 1, &r.config, true);
    rig.buffer.SetReadOnly(r.buffer == Buffer::ReadOnly);
    rig.buffer.SetLocked(r.buffer == Buffer::Locked);
    CChipLoadRules rules = rig.Rules();
    rules.LoadBegins();
    for (const Store& st : r.stored) rules.FileStored(st.zone, st.offset, st.length);
    EXPECT_EQ(r.notice, rules.AfterLoad());
    EXPECT_EQ(r.expected, rig.Zone(3)[1]);
    // The next load goes by its own stores.
    rig.buffer.SetReadOnly(false);
    rig.buffer.SetLocked(false);
    const std::uint8_t back = r.config;
    rig.buffer.SetData(3, 1, 1, &back, true);
    rules.LoadBegins();
    EXPECT_EQ("", rules.AfterLoad());
    EXPECT_EQ(r.config, rig.Zone(3)[1]);
  }
  // Another chip keeps its byte.
  RulesRig rig({64, 64, 0, 4});
  rig.Keys("AMIC", "SPI FLASH", "", "NoSpecial");
  const std::uint8_t lock = 0xFE, config = 0x81;
  rig.buffer.SetData(1, 0x3F, 1, &lock, true);
  rig.buffer.SetData(3, 1, 1, &config, true);
  CChipLoadRules rules = rig.Rules();
  rules.LoadBegins();
  rules.FileStored(1, 0, 64);
  EXPECT_EQ("", rules.AfterLoad());
  EXPECT_EQ(0x81, rig.Zone(3)[1]);
}

}  // namespace
}  // namespace fb
