// Operation lists: what a chip offers, both compositions, the one-touch boxes and how a list
// reads back.

#include <gtest/gtest.h>

#include <fstream>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/content_boxes.h"
#include "fusebay/operations/one_touch_run.h"
#include "fusebay/operations/operation_list.h"

namespace fb {
namespace {

using Codes = std::vector<std::uint32_t>;

// Fills the whole list with the end marker before copying, so comparing two lists compares every
// entry, the unused tail included. ListOf({opErase}) is opErase followed by end markers only. The
// copy has no bounds check, so codes must not hold more entries than the list, which is 32.
OperationCodes ListOf(const Codes& codes) {
  OperationCodes list;
  list.fill(kOperationListEnd);
  std::copy(codes.begin(), codes.end(), list.begin());
  return list;
}

// A chip that offers everything unless its keys say otherwise.
CBasicInfo Chip(const char* family = "", const char* key = "") {
  // A default record offers none of erase, ID read, protect or unprotect, so each is switched on
  // here: two through their flags, the other two through an opcode.
  CBasicInfo chip;
  chip.Family = family;
  chip.SpecialKey = key;
  chip.CanErase = chip.CanReadId = true;
  chip.Opcode[kOpProtect] = 0x4C;
  chip.Opcode[kOpUnprotect] = 0x4D;
  // Comes after the fields are filled, so that the rules are worked out from this family and key
  // and not from the empty defaults.
  chip.UpdateRules();
  return chip;
}

TEST(OperationList, AvailabilityByChipRecord) {
  struct Row {
    const char* family;
    const char* key;
    bool blank, verify;
  } rows[] = {
      {"", "", true, true},
      {"", "NO_READ", false, false},
      {"P89LPC9xx", "", false, true},
      {"P89V5xX2", "", false, true},
      {"", "INFINEON_MCU_XC8XX_ICP", false, true},
      {"", "INFINEON_MCU_XC8XX", true, true},
  };
  for (const Row& r : rows) {
    const OperationAvailability a = AvailabilityFor(Chip(r.family, r.key));
    EXPECT_EQ(a.CanBlank, r.blank) << r.family << r.key;
    EXPECT_EQ(a.CanVerify, r.verify) << r.family << r.key;
    // The family and the key take away only Blank and Verify; the other four must survive in every
    // row.
    EXPECT_TRUE(a.CanErase && a.CanReadId && a.CanProtect && a.CanUnProtect);
  }
  // Built without Chip(), so no flags and no protect opcodes are set.
  CBasicInfo bare;
  const OperationAvailability none = AvailabilityFor(bare);
  EXPECT_FALSE(none.CanErase || none.CanReadId || none.CanProtect || none.CanUnProtect);
}

TEST(OperationList, OfferedInTheChipsEraseBeforeIdOrder) {
  const OperationAvailability all = AvailabilityFor(Chip());
  // The flag swaps only ReadId and Erase; the rest of the order is the same in both calls.
  EXPECT_EQ(OfferedOperations(all, false),
            (std::vector<OperationCode>{opUnProtect, opReadId, opErase, opProgram, opBlank, opVerify, opProtect}));
  EXPECT_EQ(OfferedOperations(all, true),
            (std::vector<OperationCode>{opUnProtect, opErase, opReadId, opProgram, opBlank, opVerify, opProtect}));
  EXPECT_EQ(OfferedOperations(AvailabilityFor(Chip("", "NO_READ")), false),
            (std::vector<OperationCode>{opUnProtect, opReadId, opErase, opProgram, opProtect}));
  // With nothing available Program is still offered, so the result is never an empty list.
  EXPECT_EQ(OfferedOperations({}, true), (std::vector<OperationCode>{opProgram}));
  // The batch wizard lists Program right after UnProtect.
  EXPECT_EQ(OfferedOperations(all, true, ProgramPlace::AfterUnProtect),
            (std::vector<OperationCode>{opUnProtect, opProgram, opErase, opReadId, opBlank, opVerify, opProtect}));
  EXPECT_EQ(OfferedOperations({}, false, ProgramPlace::AfterUnProtect), (std::vector<OperationCode>{opProgram}));
}

TEST(OperationList, AutomaticComposition) {
  // program is not named here because it is on by default: the row with no box still yields
  // opProgram, and leaving it out takes an explicit false.
  AutoListBoxes all{.unProtect = true, .erase = true, .readId = true, .blank = true, .verify = true, .protect = true};
  struct Row {
    const char* what;
    AutoListBoxes boxes;
    bool eraseBeforeId;
    Codes expected;
  } rows[] = {
      {"no box", {}, false, {opProgram}},
      {"no box, erase first", {}, true, {opProgram}},
      {"all, ID first", all, false, {opUnProtect, opReadId, opErase, opBlank, opProgram, opVerify, opProtect}},
      {"all, erase first", all, true, {opUnProtect, opErase, opReadId, opBlank, opProgram, opVerify, opProtect}},
      {"ID and erase", {.erase = true, .readId = true}, false, {opReadId, opErase, opProgram}},
      {"verify only", {.verify = true}, true, {opProgram, opVerify}},
      {"program left out", {.program = false, .erase = true}, false, {opErase}},
  };
  // In a composed list Blank runs before Program, while the offered order above has Program first.
  // The two orders are separate and must not be derived from one another.
  for (const Row& r : rows) EXPECT_EQ(ComposeAutoList(r.boxes, r.eraseBeforeId), ListOf(r.expected)) << r.what;
}

TEST(OperationList, ManualComposition) {
  struct Row {
    const char* what;
    std::vector<std::string> names;
    Codes expected;
  } rows[] = {
      {"empty", {}, {}},
      {"repeats, before Program", {"Verify", "Verify", "Program", "Read ID", "Verify"},
       {opVerify, opVerify, opProgram, opReadId, opVerify}},
      {"unknown names skipped", {"Erase", "erase", "Program ", "Blank", "Encrypt"}, {opErase, opBlank}},
      {"the empty name is no operation", {"", "Program", ""}, {opProgram}},
      {"Read may be picked by name", {"Read"}, {opRead}},
  };
  // Names match exactly, case and trailing space included, and keep their order and repeats. A
  // skipped name leaves no gap: in the third row "Blank" is the fourth name but lands in entry 1,
  // right after opErase.
  for (const Row& r : rows) EXPECT_EQ(ComposeManualList(r.names), ListOf(r.expected)) << r.what;

  // More names than entries: 32 codes, no end marker, nothing written past the list.
  std::vector<std::string> many(40, "Blank");
  // Index 31 is the last entry that fits. Names 32 to 39 are "Blank" again, so a late name
  // overwriting the last entry would show up in full[31].
  many[31] = "Protect";
  const OperationCodes full = ComposeManualList(many);
  EXPECT_EQ(full[0], opBlank);
  EXPECT_EQ(full[31], opProtect);
}

TEST(OperationList, ReadingBack) {
  // No entry holds the end marker, so the readers have to stop at the array's length. The first
  // and last codes differ from the filling to make both ends recognisable.
  OperationCodes full;
  full.fill(opVerify);
  full[0] = opReadId;
  full[31] = opProtect;
  EXPECT_EQ(ListCodes(full).size(), 32u) << "32 codes without an end marker are read in full";
  EXPECT_EQ(ListNames(full).size(), 32u);
  EXPECT_EQ(ListNames(full).back(), "Protect");
  EXPECT_TRUE(OperationListText(full).ends_with("Verify -> Protect"));

  EXPECT_EQ(OperationListText(ListOf({opReadId, opErase, opProgram, opVerify})),
            "操作|Read ID -> Erase -> Program -> Verify");
  EXPECT_EQ(OperationListText(ListOf({})), "操作|");
  // A project may bring codes without a name: the target list stops at one outside 0..8 and
  // shows code 8 as its empty name; the line leaves both out.
  const OperationCodes odd = ListOf({opErase, 8, opProgram, 9, opVerify});
  // Erase, then the empty name for 8, then Program; 9 ends the reading, so the Verify behind it is
  // lost here, while the text below steps over 9 and still shows it.
  EXPECT_EQ(ListNames(odd), (std::vector<std::string>{"Erase", "", "Program"}));
  EXPECT_EQ(OperationListText(odd), "操作|Erase -> Program -> Verify");
  // The empty name matches no operation, so Erase and Program close up into entries 0 and 1.
  EXPECT_EQ(ComposeManualList(ListNames(odd)), ListOf({opErase, opProgram})) << "code 8 is never written back";
}

// --- the one-touch boxes -------------------------------------------------------------------------

using B = OneTouchBox;

// Turns a layout into the visible boxes from first to last place, so that a test can compare the
// order without knowing the place numbers. Hidden boxes are dropped.
std::vector<B> Shown(const OneTouchBoxes& boxes) {
  std::vector<std::pair<int, B>> placed;
  for (int i = 0; i < kOneTouchBoxCount; ++i) {
    // The index into states is also the box's enum value, which is what the cast below relies on.
    const OneTouchBoxState& s = boxes.states[static_cast<std::size_t>(i)];
    if (s.visible) placed.emplace_back(s.place, static_cast<B>(i));
  }
  // Pairs sort by place first; two boxes sharing a place would fall back to enum order.
  std::sort(placed.begin(), placed.end());
  std::vector<B> out;
  for (auto& p : placed) out.push_back(p.second);
  return out;
}

// The status line's head word follows the interface language; the operation names stay English.
TEST(OperationList, HeadLineInTheActiveLanguage) {
  const OperationCodes list = ListOf({opProgram, opVerify});
  const std::filesystem::path english = testing::FreshTestFolder("head_line") / "ENU.lng";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is loaded.
  std::ofstream(english) << "S_Lcid=69\nS_HintBar_Operation=Operation\n";
  ASSERT_TRUE(LoadLanguageFile(english));
  EXPECT_EQ(OperationListText(list), "Operation|Program -> Verify");
  // The language is shared by the whole process; tests that expect the built-in head word need it
  // put back.
  UseBuiltInLanguage();
  EXPECT_EQ(OperationListText(list), "操作|Program -> Verify");
}

TEST(OneTouchLayout, BoxesByChipAndSerialNumbers) {
  struct Row {
    const char* what;
    CBasicInfo chip;
    bool eraseBeforeId;
    SerialNumberSource sn;
    std::vector<B> shown;
  } rows[] = {
      {"all, ID first, no numbers", Chip(), false, SerialNumberSource::Off,
       {B::UnProtect, B::ReadId, B::Erase, B::Blank, B::Program, B::Verify, B::Protect}},
      {"erase first, built-in numbers last", Chip(), true, SerialNumberSource::BuiltIn,
       {B::UnProtect, B::Erase, B::ReadId, B::Blank, B::Program, B::Verify, B::Protect, B::Inc}},
      {"a plug-in's numbers before Program", Chip(), false, SerialNumberSource::Plugin,
       {B::UnProtect, B::ReadId, B::Erase, B::Blank, B::Inc, B::Program, B::Verify, B::Protect}},
      {"LPC900", Chip("P89LPC9xx"), false, SerialNumberSource::Off,
       {B::UnProtect, B::ReadId, B::Erase, B::Program, B::Verify, B::Protect}},
      {"XC8xx in circuit", Chip("", "INFINEON_MCU_XC8XX_ICP"), false, SerialNumberSource::Off,
       {B::UnProtect, B::ReadId, B::Erase, B::Program, B::Verify, B::Protect}},
      {"no read-back", Chip("", "NO_READ"), false, SerialNumberSource::Off,
       {B::UnProtect, B::ReadId, B::Erase, B::Program, B::Protect}},
      {"nothing but program", CBasicInfo(), false, SerialNumberSource::Off, {B::Blank, B::Program, B::Verify}},
  };
  for (Row& r : rows) {
    OneTouchBoxes boxes;
    // Made visible beforehand, so the check below proves that the layout hides it and not merely
    // that it started hidden.
    boxes[B::Secret].visible = true;
    LayoutOperations(r.chip, r.eraseBeforeId, r.sn, boxes);
    EXPECT_EQ(Shown(boxes), r.shown) << r.what;
    EXPECT_FALSE(boxes[B::Secret].visible);
  }
  // The boxes of a chip without read-back keep their places empty.
  OneTouchBoxes noRead;
  LayoutOperations(Chip("", "NO_READ"), false, SerialNumberSource::Off, noRead);
  // Places count from 0 in the order UnProtect, ReadId, Erase, Blank, Program, Verify, Protect.
  // Hidden Blank and Verify still use up 3 and 5, which puts Program at 4 and Protect at 6.
  EXPECT_EQ(noRead[B::Program].place, 4);
  EXPECT_EQ(noRead[B::Protect].place, 6);
}

TEST(OneTouchLayout, OnlyTickedVisibleBoxesCount) {
  OneTouchBoxes boxes;
  // Ticks every box, including those the layout then hides, so visibility alone decides what gets
  // into the list.
  for (OneTouchBoxState& s : boxes.states) s.ticked = true;
  LayoutOperations(Chip("", "NO_READ"), true, SerialNumberSource::Off, boxes);
  EXPECT_EQ(ComposeOneTouchList(boxes, true), ListOf({opUnProtect, opErase, opReadId, opProgram, opProtect}))
      << "a ticked but hidden Verify does not count";
  boxes[B::Program].ticked = false;
  boxes[B::UnProtect].ticked = false;
  // The boxes were laid out with erase first, yet ReadId leads here: the order comes from this
  // call's flag, not from the stored places.
  EXPECT_EQ(ComposeOneTouchList(boxes, false), ListOf({opReadId, opErase, opProtect})) << "Program may be left out";
  EXPECT_EQ(ComposeOneTouchList(OneTouchBoxes{}, false), ListOf({}));
}

TEST(ContentBoxes, ZonesThenOfferedItemsWhileBoxesLast) {
  CBasicInfo chip;
  const char* names[] = {"Code", "EEPROM", "User"};
  for (int z = 0; z < 3; ++z) {
    chip.Zone[static_cast<std::size_t>(z)].Present = true;
    chip.Zone[static_cast<std::size_t>(z)].Name = names[z];
  }
  chip.Zone[0].Begin = 0x100;
  chip.Zone[0].End = 0x1FFF;
  // Zones 1 and 2 take two of the four parameter boxes, leaving two for items. Fuse gets box 2,
  // Hidden is passed over because its last field is false, Lock gets box 3 and Spare is left
  // without one.
  const std::vector<ConfigParameterItem> items = {
      {"1", "Fuse", 0x10, 2, true}, {"0", "Hidden", 0x20, 1, false}, {"9", "Lock", 0x30, 1, true},
      {"1", "Spare", 0x40, 1, true}};
  ContentBoxLayout l = LayoutContentBoxes(chip, true, items);
  EXPECT_EQ(l.code.Caption, "Code");
  EXPECT_EQ(l.beginText, "00000100");
  EXPECT_EQ(l.endText, "00001FFF");
  EXPECT_EQ(l.parameters[0].Tag, kTagZone1);
  EXPECT_EQ(l.parameters[1].Tag, kTagZone2);
  // The tag packs the item's two numbers into one: 0x10 x 4096 + 2 is 65538, added to the item
  // base.
  EXPECT_EQ(l.parameters[2].Tag, kTagConfigItem + 0x10 * 4096 + 2);
  EXPECT_EQ(l.parameters[3].Caption, "Lock") << "an item not offered leaves its box to the next";
  EXPECT_EQ(l.parameters[3].Hint, "9");
  EXPECT_TRUE(l.overflow) << "the fourth item finds no box";
  EXPECT_EQ(l.shown, (std::array<bool, 4>{true, true, true, true}));

  l = LayoutContentBoxes(chip, false, {items[1]});
  EXPECT_EQ(l.parameters[0].Tag, kTagZone2) << "zone 1 left out";
  EXPECT_EQ(l.shown, (std::array<bool, 4>{true, false, false, false}));
  // Box 1 is marked as an item's box although it is not shown: the item that is not offered
  // reached it, and no later item came to take it over. Code that walks the boxes has to look at
  // shown as well as item.
  EXPECT_EQ(l.item, (std::array<bool, 4>{false, true, false, false}));
  EXPECT_FALSE(l.overflow);
}

}  // namespace
}  // namespace fb
