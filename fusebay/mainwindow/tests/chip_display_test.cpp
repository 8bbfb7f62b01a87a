// The chip-dependent texts and choices of the main window, without a window: size texts, fuse
// maps, connectors, operation buttons, file filters, power-on range and the default list.

#include <gtest/gtest.h>

#include "base/messages.h"
#include "fusebay/mainwindow/chip_defaults.h"
#include "fusebay/mainwindow/chip_display.h"

namespace fb {
namespace {

// The texts are compared to the last blank. A whole number of K or M carries a trailing blank in
// zone 0, and in zone 1 only when counted in bytes; zone 2 and the fractional texts have none.
TEST(ChipDisplay, ZoneSizeTexts) {
  constexpr std::uint32_t K = 1024, M = 1024 * 1024;
  // The size is in bytes even in the word rows, so the number shown is half of it: 2K + 52 = 2100
  // bytes are 1050 words, shown as 1K and 26. The M unit is expected in zone 0 only, and from 4M
  // units up: 1M bytes still reads 1024K.
  struct Row {
    std::uint32_t size;
    bool word;
    int zone;
    const char* text;
  } rows[] = {
      {8 * K, false, 0, "8K Bytes "},       {8 * K, false, 1, "8K Bytes "},
      {8 * K, false, 2, "8K Bytes"},        {1536, false, 0, "1.5K Bytes"},
      {512, false, 1, "0.5K Bytes"},        {300, false, 0, "300 Bytes"},
      {K + 276, false, 0, "1K Bytes +276 Bytes"}, {0, false, 0, "0K Bytes "},
      {4 * M, false, 0, "4M Bytes "},       {M, false, 0, "1024K Bytes "},
      {4 * M, false, 1, "4096K Bytes "},    {8 * K, true, 0, "4K Words "},
      {8 * K, true, 1, "4K Words"},         {8 * K, true, 2, "4K Words"},
      {3 * K, true, 0, "1.5K Words"},       {K, true, 1, "0.5K Words"},
      {600, true, 0, "300 Words"},          {2 * K + 52, true, 0, "1K Words +26 Words"},
      {2 * M, true, 0, "1024K Words "},     {8 * M, true, 0, "4M Words "},
      {8 * M, true, 1, "4096K Words"},
  };
  for (const Row& r : rows) EXPECT_EQ(ZoneSizeText(r.size, r.word, r.zone), r.text) << r.size << " " << r.zone;

  CBasicInfo chip;
  // Pairs of Present and Size for zones 0 to 3. Zone 2 has a size but is absent, so that a text
  // which ignored Present would show it.
  const std::pair<bool, int> zones[] = {{true, 64 * 1024}, {true, 256}, {false, 512}, {true, 16}};
  for (int z = 0; z < 4; ++z) {
    chip.Zone[static_cast<std::size_t>(z)].Present = zones[z].first;
    chip.Zone[static_cast<std::size_t>(z)].Size = zones[z].second;
  }
  // Zone 3 is present with 16 bytes and still missing from the text; while the other zones have a
  // size, it does not count.
  EXPECT_EQ(ChipSizeText(chip), Msg(S_ChipSize) + "64K Bytes +256 Bytes");
  // 65536 + 256 = 65792: the fuse count takes the same two zones as the size text and leaves out
  // the absent zone 2 and zone 3.
  EXPECT_EQ(FuseCountText(chip), "Fuse: 65792");
  chip.Zone[1].Present = false;
  chip.Zone[0].Present = false;  // zone 0 is shown all the same
  EXPECT_EQ(ChipSizeText(chip), Msg(S_ChipSize) + "64K Bytes ");
  EXPECT_EQ(FuseCountText(chip), "Fuse: 65536");
  // An encoder keeps nothing but its words in zone 3: they are its size.
  chip.Zone[0].Size = 0;
  // In word mode the 24 bytes of zone 3 are 12 words. Zone 0 has to be 0 for this case, or its own
  // size would be shown instead.
  chip.Zone[3].WordMode = true;
  chip.Zone[3].Size = 24;
  EXPECT_EQ(ChipSizeText(chip), Msg(S_ChipSize) + "12 Words");
}

TEST(ChipDisplay, FuseMapsAndConnectors) {
  // Gives the number of fuses a key's map describes, or -1 when the key has no map. The map is a
  // flat list of factor pairs closed by a single 0.
  auto fuses = [](std::string_view key) {
    auto rows = FuseGeometry(RulesFor({.specialKey = key}).fuseMap);
    if (!rows) return -1;
    EXPECT_EQ(rows->back(), 0);
    int total = 0;
    // Adds up the product of each pair. The bound i + 1 < size keeps the closing 0 from being
    // taken as the first half of a pair.
    for (std::size_t i = 0; i + 1 < rows->size(); i += 2) total += (*rows)[i] * (*rows)[i + 1];
    return total;
  };
  EXPECT_EQ(fuses("GAL16V8"), 2194);
  EXPECT_EQ(fuses("ATF16V8"), 2194);
  // One fuse more than the ATF16V8 above, so the two keys must not share a map.
  EXPECT_EQ(fuses("ATF16LV8C"), 2195);
  EXPECT_EQ(fuses("GAL20V8X"), 2706);
  EXPECT_EQ(fuses("GAL22V10"), 5892);
  // Keys match by exact case, so the lower-case spelling finds no map; the connector names below
  // follow the same rule and give 0.
  EXPECT_EQ(fuses("gal22v10"), -1);
  EXPECT_EQ(fuses("EPM3032A"), -1);

  EXPECT_EQ(ConnectorInterfaceType("IDC10_ICP900"), 1);
  EXPECT_EQ(ConnectorInterfaceType("IDC10_PSOC"), 5);
  EXPECT_EQ(ConnectorInterfaceType("idc10_psoc"), 0);
  EXPECT_EQ(ConnectorInterfaceType(""), 0);
  const auto pins = ConnectorPinLabels(2);
  // Has to be an ASSERT: the indexed checks below would read past the end of a shorter list.
  ASSERT_EQ(pins.size(), 10u);
  EXPECT_EQ(pins[0], "VCC");
  EXPECT_EQ(pins[2], "GND");
  EXPECT_EQ(pins[4], "SDK");
  EXPECT_EQ(pins[6], "SDA");
  EXPECT_EQ(ConnectorPinLabels(3)[5], "HOLD");
  EXPECT_TRUE(ConnectorPinLabels(6).empty());
}

// Flattens a plan into one line, buttons before the slash and menu entries after it, so that a
// single comparison covers them all and a failure shows which one differs. The order is that of
// the add calls, and the rows' expected texts must follow it. Protect and Unprotect are listed as
// buttons only.
std::string Visible(const OperationButtonPlan& p) {
  std::string s;
  auto add = [&](bool on, const char* name) {
    // The parentheses make both appends act on s itself, the name first and then the blank that
    // separates it from the next.
    if (on) (s += name) += ' ';
  };
  add(p.BtnConfig, "Config");
  add(p.BtnBlank, "Blank");
  add(p.BtnRead, "Read");
  add(p.BtnProgram, "Program");
  add(p.BtnVerify, "Verify");
  add(p.BtnErase, "Erase");
  add(p.BtnTest, "Test");
  add(p.BtnBatch, "Batch");
  add(p.BtnProtect, "Protect");
  add(p.BtnUnprotect, "Unprotect");
  s += "/ ";
  add(p.menuConfig, "config");
  add(p.menuBlank, "blank");
  add(p.menuRead, "read");
  add(p.menuProgram, "program");
  add(p.menuVerify, "verify");
  add(p.menuErase, "erase");
  add(p.menuTest, "test");
  add(p.menuBatchProgram, "batch");
  return s;
}

// Buttons and menu entries are planned apart: the NO_READ row loses its Blank, Read and Verify
// buttons but keeps all three in the menu, while the P89LPC9xx row loses Blank in both. The SRAM
// and TTL/CMOS rows show no batch entry although their model can batch.
TEST(ChipDisplay, OperationButtonsByChip) {
  ModelFlagsGroup batch;
  batch.CanBatch = true;
  batch.CanOffline = true;
  struct Row {
    const char* type;
    const char* family;
    const char* key;
    bool config, erase;
    int protect;
    bool canBatch;
    const char* visible;
  } rows[] = {
      {"MCU", "AT89SXX", "EraseBeforeID", true, true, 0, true,
       "Config Blank Read Program Verify Erase Batch / config blank read program verify erase batch "},
      {"EPROM", "EPROM27", "NoSpecial", false, false, 0, false,
       "Blank Read Program Verify / blank read program verify "},
      {"EEPROM", "X", "NO_READ", false, true, 0, true,
       "Program Erase Batch / blank read program verify erase batch "},
      {"Other", "HCS30X", "HCS301", false, false, 0, true, "Blank Program Verify Batch / blank read program verify batch "},
      {"MCU", "P89LPC9xx", "NoSpecial", true, true, 0, true,
       "Config Read Program Verify Erase Batch / config read program verify erase batch "},
      {"MCU", "P89V5xX2", "NoSpecial", false, true, 0, true,
       "Read Program Verify Erase Batch / blank read program verify erase batch "},
      {"MCU", "XC8", "INFINEON_MCU_XC8XX_ICP", false, true, 0x4C, true,
       "Program Verify Erase Batch Protect Unprotect / blank read program verify erase batch "},
      {"MCU", "XC8", "INFINEON_MCU_XC8XX", false, true, 0, true,
       "Blank Read Program Verify Erase Batch / blank read program verify erase batch "},
      {"SRAM", "SRAM62", "NoSpecial", false, true, 0, true, "Erase Test / erase test "},
      {"TTL/CMOS", "LOGIC74", "NoCheckPin", true, false, 0, true, "Config Test / config test "},
  };
  for (const Row& r : rows) {
    CBasicInfo chip;
    chip.ChipType = r.type;
    chip.Family = r.family;
    chip.SpecialKey = r.key;
    // The rules are derived from the texts set above, so this has to follow them; the plan would
    // otherwise be made from the rules of an empty record.
    chip.UpdateRules();
    chip.HasConfigFile = r.config;
    chip.CanErase = r.erase;
    // Only the protect opcode is filled in, yet the row with 0x4C expects both the Protect and the
    // Unprotect button.
    chip.Opcode[kOpProtect] = r.protect;
    ModelFlagsGroup model;
    model.CanBatch = r.canBatch;
    const OperationButtonPlan p = PlanOperationButtons(chip, model);
    EXPECT_EQ(Visible(p), r.visible) << r.type << " " << r.key;
    EXPECT_EQ(p.oneTouchEnabled, std::string(r.type) != "SRAM" && std::string(r.type) != "TTL/CMOS");
    // The loop's model never sets CanOffline; the check after the loop sets it, together with
    // CanBatch, and expects the entry to appear.
    EXPECT_FALSE(p.menuOfflineProjectSave);
  }
  CBasicInfo chip;
  EXPECT_TRUE(PlanOperationButtons(chip, batch).menuOfflineProjectSave);

  // The two expected pitches are both 6 % of the width: 800 gives 48 and 900 gives 54.
  EXPECT_EQ(MetricsForScreenWidth(800).pitch, 48);
  EXPECT_EQ(MetricsForScreenWidth(900).pitch, 54);
  EXPECT_EQ(MetricsForScreenWidth(800).firstTop, 13);
}

TEST(ChipDefaults, FileFilters) {
  // The list a chip without special rules gets: description and pattern alternate, separated by
  // bars. The rows compare whole strings, so the order of the entries is checked too.
  const std::string kOpen =
      "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin|S-record File(*.s19,*.mot,*.srec)|*.s19;*.mot;*.srec|"
      "All Support File(*.hex,*.bin,*.otp,*.jed,*.s19)|*.hex;*.bin;*.otp;*.jed;*.s19|All Files(*.*)|*.*";
  // A PLD's lists offer only what its design can be saved as, its own files first.
  const std::string kPldFuses = "JED File(*.jed)|*.jed|All Files(*.*)|*.*";
  const std::string kPldBuffer =
      "POF File(*.pof)|*.pof|Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin|All Files(*.*)|*.*";
  // Neighbouring rows differ in one field to show what decides. HOLTEK narrows the open list for
  // an MCU but not for an EPROM, while both get the same save list; RENESAS_NO_BIN, given as the
  // second key, takes *.bin out of the combined entry as well.
  struct Row {
    const char* maker;
    const char* type;
    const char* key;
    const char* key2;
    std::string open, save;
  } rows[] = {
      {"ATMEL", "PLD/GAL", "GAL16V8", "", kPldFuses, kPldFuses},
      {"ALTERA", "PLD/GAL", "EPM3032A", "", kPldBuffer, kPldBuffer},
      {"ALTERA", "PLD/GAL", "MAXII_EPM570", "", kPldBuffer, kPldBuffer},
      // Not a PLD: no JEDEC file.
      {"ALTERA", "CPLD", "MAXII_EPM570", "", kOpen,
       "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin|POF File(*.pof)|*.pof|All Files(*.*)|*.*"},
      {"HOLTEK", "MCU", "", "", "Holtek OTP File(*.otp)|*.otp|All Files(*.*)|*.*",
       "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin"},
      {"HOLTEK", "EPROM", "", "", kOpen, "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin"},
      {"RENESAS", "MCU", "", "RENESAS_NO_BIN",
       "Intel Hex File(*.hex)|*.hex|S-record File(*.s19,*.mot,*.srec)|*.s19;*.mot;*.srec|"
       "All Support File(*.hex,*.otp,*.jed,*.s19)|*.hex;*.otp;*.jed;*.s19|All Files(*.*)|*.*",
       "Intel Hex File(*.hex)|*.hex"},
  };
  for (const Row& r : rows) {
    CBasicInfo chip;
    chip.Maker = r.maker;
    chip.ChipType = r.type;
    chip.SpecialKey = r.key;
    chip.SpecialKey2 = r.key2;
    chip.UpdateRules();
    const FileFilters f = FileFiltersFor(chip);
    EXPECT_EQ(f.open, r.open) << r.maker << " " << r.type;
    EXPECT_EQ(f.save, r.save) << r.maker << " " << r.type;
  }
  // Each list shown once, the real patterns in Qt's form, whatever the description carried; a
  // description stands as the list names it.
  EXPECT_EQ(QtNameFilters("Intel Hex File(*.hex)|*.hex|S-record File(*.s19,*.mot)|*.s19;*.mot|POF 文件|*.pof|"
                          "二进制文件  (*.bin)|*.bin|JED File(*.jed)|*.jed|All Files(*.*)|*.*"),
            (std::vector<std::string>{"Intel Hex File (*.hex)", "S-record File (*.s19 *.mot)", "POF 文件 (*.pof)",
                                      "二进制文件 (*.bin)", "JED File (*.jed)", "All Files (*.*)"}));
}

TEST(ChipDefaults, PowerOnRangeListAndNotices) {
  // The adapter text holds two hexadecimal numbers around a tilde, with blanks allowed: "  10 ~ ff
  // " is 0x10 to 0xFF. A text without two valid ends gives 0 and 0, and so does another maker or
  // chip type.
  struct Row {
    const char* maker;
    const char* type;
    const char* adapter;
    int low, high;
  } rows[] = {
      {"MOTOROLA", "MCU", "3A~7F", 0x3A, 0x7F}, {"FREESCALE", "MCU", "  10 ~ ff ", 0x10, 0xFF},
      {"MOTOROLA", "MCU", "0", 0, 0},           {"MOTOROLA", "EPROM", "3A~7F", 0, 0},
      {"ATMEL", "MCU", "3A~7F", 0, 0},          {"MOTOROLA", "MCU", "3A", 0, 0},
      {"MOTOROLA", "MCU", "3A~zz", 0, 0},       {"MOTOROLA", "MCU", "", 0, 0},
  };
  for (const Row& r : rows) {
    CBasicInfo chip;
    chip.Maker = r.maker;
    chip.ChipType = r.type;
    chip.UpdateRules();
    chip.Adapter = r.adapter;
    // Starting from -1 proves that both results are written even when there is no range; a start
    // of 0 would hide a function that returned early.
    int low = -1, high = -1;
    PowerOnRangeFor(chip, low, high);
    EXPECT_EQ(low, r.low) << r.adapter;
    EXPECT_EQ(high, r.high) << r.adapter;
  }

  // Collects the codes up to the first end mark, so the rows compare the operations and not the
  // filler behind them.
  auto list = [](const CBasicInfo& chip, bool eraseBeforeId) {
    std::vector<std::uint32_t> codes;
    for (std::uint32_t c : DefaultOperationList(chip, eraseBeforeId)) {
      if (c == kOperationListEnd) break;
      codes.push_back(c);
    }
    return codes;
  };
  CBasicInfo chip;
  chip.CanErase = chip.CanReadId = true;
  chip.Opcode[kOpProtect] = 0x4C;
  chip.Opcode[kOpUnprotect] = 0x4D;
  // The flag swaps erase and ID read and nothing else: unprotect stays first, and program, verify
  // and protect stay last.
  EXPECT_EQ(list(chip, true), (std::vector<std::uint32_t>{opUnProtect, opErase, opReadId, opProgram, opVerify, opProtect}));
  EXPECT_EQ(list(chip, false), (std::vector<std::uint32_t>{opUnProtect, opReadId, opErase, opProgram, opVerify, opProtect}));
  chip.SpecialKey = "INFINEON_MCU_XC8XX_ICP";
  chip.UpdateRules();
  // Both opcodes are still set on the chip; the ICP key alone removes protect and unprotect, here
  // and in the dialog defaults below.
  EXPECT_EQ(list(chip, true), (std::vector<std::uint32_t>{opErase, opReadId, opProgram, opVerify}));
  const ChipDialogDefaults d = DialogDefaultsFor(chip);
  EXPECT_TRUE(d.canErase && d.canReadId);
  EXPECT_FALSE(d.protect || d.unprotect);
  // A chip that can neither erase nor read an ID and has no protect opcodes is still programmed
  // and verified.
  EXPECT_EQ(list(CBasicInfo(), false), (std::vector<std::uint32_t>{opProgram, opVerify}));
  // With two operations in the list, entry 31 must still hold the end mark, so the unused entries
  // are filled and not left at 0.
  EXPECT_EQ(DefaultOperationList(CBasicInfo(), false)[31], kOperationListEnd);

  // Zone names are matched by their Chinese text; the English "Code" is not recognised and gives
  // -1, which differs from zone 0.
  EXPECT_EQ(DefaultFileZone("配置区"), 3);
  EXPECT_EQ(DefaultFileZone("代码区"), 0);
  EXPECT_EQ(DefaultFileZone("Code"), -1);
  // The stem loses its extension, whichever it is, and comes back in upper case.
  EXPECT_EQ(AlgorithmStem("abc12.ov"), "ABC12");
  EXPECT_EQ(AlgorithmStem("EP27C010.ALG"), "EP27C010");
  // The blanks after the exclamation mark belong to the expected text.
  EXPECT_EQ(PinOffsetNotice("PIC12C508", 2), "请将PIC12C508上移2格!          ");
}

}  // namespace
}  // namespace fb
