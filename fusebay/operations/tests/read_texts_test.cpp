// The read/blank/verify dialog's tables without a programmer: the code range from the address
// edits, the parameter boxes a chip offers in each mode, and the lines of the reports.

#include <gtest/gtest.h>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/operations/difference_text.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/code_range.h"
#include "fusebay/operations/read_report.h"
#include "fusebay/operations/read_setup.h"

namespace fb {
namespace {

// Begin and End are both inclusive and count words in a word zone, while Size is in bytes. 0 to
// 0x3FF therefore gives 0x400 bytes, or 0x800 with word set.
tgZoneInfo Zone(const std::string& name, int begin, int end, bool word = false) {
  tgZoneInfo z;
  z.Present = true;
  z.Name = name;
  z.Begin = begin;
  z.End = end;
  z.WordMode = word;
  z.Size = (end - begin + 1) * (word ? 2 : 1);
  return z;
}

// One table drives the whole conversion from edit text to byte range. The edits are hexadecimal
// addresses in the zone's own numbering; the result is a byte offset from Begin and a byte length.
// For a zone from 80 to EF, "EF" becomes offset 0x6F and length 1. In a word zone both values
// double, so "10" to "1F" becomes 0x20 and 0x20.
TEST(ReadRange, TheCodeRangeFromTheAddressEdits) {
  using enum RangeFit;
  struct Row {
    const char* name;
    // Zone ends as the catalogue gives them, inclusive, in words when word is set.
    int begin, end;
    bool word;
    // The two edits as typed. An empty one counts as address 0, and a reversed pair is put in
    // order, so "100" and "0" cover 0x101 bytes.
    const char *from, *to;
    // Expected bytes relative to Begin. A refused range has length 0; its start is the zone's size
    // when it lies past the end, and 0 when it lies before the beginning.
    std::uint32_t start, length;
    // Cut means some of the zone is left to run. "3FE" to "500" in a word zone ending at 3FF keeps
    // two words: start 0x7FC, length 4.
    RangeFit fit;
  } rows[] = {
      {"empty edits: one byte", 0, 0x3FF, false, "", "", 0, 1, Inside},
      {"empty edits in a word zone: one word", 0, 0x3FF, true, "", "", 0, 2, Inside},
      {"reversed", 0, 0x3FF, false, "100", "0", 0, 0x101, Inside},
      {"the last byte", 0, 0x3FF, false, "3FF", "3FF", 0x3FF, 1, Inside},
      {"wholly beyond End is no range", 0, 0x3FF, false, "5000", "6000", 0x400, 0, PastEnd},
      {"ending beyond End is cut there", 0, 0x3FF, false, "3F0", "6000", 0x3F0, 0x10, Cut},
      {"starting below Begin is cut there", 0x100, 0x4FF, false, "0", "200", 0, 0x101, Cut},
      {"wholly below Begin is no range", 0x100, 0x4FF, false, "0", "FF", 0, 0, BeforeBegin},
      {"empty edits below Begin are no range", 0x80, 0xEF, false, "", "", 0, 0, BeforeBegin},
      {"the first byte", 0x80, 0xEF, false, "80", "80", 0, 1, Inside},
      {"the last byte of a zone from 80", 0x80, 0xEF, false, "EF", "EF", 0x6F, 1, Inside},
      {"past both ends is cut at both", 0x80, 0xEF, false, "0", "FFFF", 0, 0x70, Cut},
      {"FFFFFFFF is beyond End", 0, 0x3FF, false, "0", "FFFFFFFF", 0, 0x400, Cut},
      {"80000000 is beyond End", 0x100, 0x4FF, false, "80000000", "80000000", 0x400, 0, PastEnd},
      {"a word zone", 0, 0x3FF, true, "10", "1F", 0x20, 0x20, Inside},
      {"a word zone cut at its last word", 0, 0x3FF, true, "3FE", "500", 0x7FC, 4, Cut},
      {"a word zone past its end", 0, 0x3FF, true, "400", "400", 0x800, 0, PastEnd},
      {"a word zone below its start", 0x100, 0x4FF, true, "0", "FF", 0, 0, BeforeBegin},
      {"a word zone cut at its first word", 0x100, 0x4FF, true, "F0", "101", 0, 4, Cut},
      {"a window from 100000", 0x100000, 0x2FFFFF, false, "0", "FFFF", 0, 0, BeforeBegin},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::optional<CodeRange> range = CodeRangeOf(Zone("Code", r.begin, r.end, r.word), ZoneEnds::Chip, r.from, r.to);
    // Stops here when the text gave no range, because the checks below dereference it.
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->start, r.start);
    EXPECT_EQ(range->length, r.length);
    EXPECT_EQ(range->fit, r.fit);
    // Only a range with no byte of the zone is refused, and only a cut one says so.
    EXPECT_EQ(RangeRefusal(*range), r.fit == BeforeBegin ? ec::RangeBeforeBegin
                                    : r.fit == PastEnd   ? ec::RangePastEnd
                                                         : ec::Ok);
    // The notice text doubles as the sign of a cut: it is empty for ranges inside the zone and
    // also for refused ones, which are reported through their error code instead.
    EXPECT_EQ(RangeCutText(*range).empty(), r.fit != Cut);
  }
  // Text that is not a hexadecimal number gives no value at all, which differs from a valid range
  // that misses the zone.
  EXPECT_FALSE(CodeRangeOf(Zone("Code", 0, 0x3FF), ZoneEnds::Chip, "0", "12G").has_value());
  EXPECT_FALSE(CodeRangeOf(Zone("Code", 0, 0x3FF), ZoneEnds::Chip, "123456789", "0").has_value()) << "nine digits";
  // The cut line names what is run, and whose ends cut it.
  const tgZoneInfo window = Zone("Code", 0x100000, 0x2FFFFF);
  // The notice prints chip addresses, not the offsets held in the range: here start is 0, yet the
  // line says 00100000, the zone's Begin.
  EXPECT_EQ(RangeCutText(*CodeRangeOf(window, ZoneEnds::NandWindow, "0", "10FFFF")),
            Txt(T_RangeCutToWindow, {"00100000", "0010FFFF"}));
  // FFFFFFFF is cut to End, 2FFFFF, which leaves 0x100 bytes from 2FFF00.
  EXPECT_EQ(RangeCutText(*CodeRangeOf(window, ZoneEnds::Chip, "2FFF00", "FFFFFFFF")),
            Txt(T_RangeCut, {"002FFF00", "002FFFFF"}));
}

// --- parameter boxes ---------------------------------------------------------------------------

ConfigParameterItem Item(const std::string& text, const std::string& code, int address, int length) {
  // The caption comes first in this helper's arguments, but the structure starts with the code, so
  // the two are swapped here.
  return {code, text, address, length, true};
}

std::vector<std::string> Captions(const ReadParameterBoxes& plan) {
  // Boxes are taken in plan order and whether or not they are shown, so a comparison checks the
  // order as well and still lists hidden boxes.
  std::vector<std::string> out;
  for (const ReadParameterBox& b : plan.boxes) out.push_back(b.caption);
  return out;
}

// The same four items are planned in each mode, so only the access digit decides which appear. The
// codes are hexadecimal: "130" has digit 3 in bits 4 to 7, and "1" has digit 0, which keeps that
// item out everywhere.
TEST(ReadBoxes, ZonesFirstThenTheItemsOfferedInTheMode) {
  CBasicInfo chip;
  chip.Zone[0] = Zone("Code", 0, 0xFFF);
  chip.Zone[1] = Zone("Data", 0, 0x7F);
  chip.Zone[3] = Zone("Config", 0, 0x3F);
  // Access in bits 4 to 7 of the code: 1 all modes, 2 read and blank, 3 verify and blank, 0 none.
  const std::vector<ConfigParameterItem> items = {
      Item("Both", "10", 0, 2), Item("ReadOnly", "20", 2, 1), Item("VerifyOnly", "130", 3, 1), Item("Never", "1", 4, 1)};

  const ReadParameterBoxes read = PlanReadParameterBoxes(chip, items, ReadMode::Read);
  EXPECT_EQ(Captions(read), (std::vector<std::string>{"Data", "Both", "ReadOnly"}));
  EXPECT_EQ(read.boxes[0].tag, kTagZone1);
  // An item's tag packs its address above the low 12 bits and its length into them. ReadOnly, at
  // address 2 with length 1, adds 2 * 4096 + 1 on the next line.
  EXPECT_EQ(read.boxes[1].tag, kTagConfigItem + 0 * 4096 + 2);
  EXPECT_EQ(read.boxes[2].tag, kTagConfigItem + 2 * 4096 + 1);
  EXPECT_EQ(read.boxes[2].hint, "20");
  EXPECT_FALSE(read.tooMany);

  EXPECT_EQ(Captions(PlanReadParameterBoxes(chip, items, ReadMode::Verify)),
            (std::vector<std::string>{"Data", "Both", "VerifyOnly"}));
  // A blank check accepts digits 1, 2 and 3, so three items are planned, though they stay hidden.
  const ReadParameterBoxes blank = PlanReadParameterBoxes(chip, items, ReadMode::Blank);
  ASSERT_EQ(Captions(blank), (std::vector<std::string>{"Data", "Both", "ReadOnly", "VerifyOnly"}));
  EXPECT_TRUE(blank.boxes[0].shown);
  EXPECT_FALSE(blank.boxes[1].shown) << "a blank check shows no configuration item";
}

TEST(ReadBoxes, ZoneRulesAndItemsWithoutAPlace) {
  CBasicInfo chip;
  chip.Zone[0] = Zone("Code", 0, 0xFFF);
  chip.Zone[2] = Zone("Data2", 0, 0x7F);
  chip.Zone[3] = Zone("Config", 0, 0x1FFF);
  // Zone 2 without zone 1 takes the first box.
  ReadParameterBoxes plan = PlanReadParameterBoxes(chip, {}, ReadMode::Read);
  ASSERT_EQ(Captions(plan), (std::vector<std::string>{"Data2"}));
  // Box position does not tell which zone a box stands for; only the tag does.
  EXPECT_EQ(plan.boxes[0].tag, kTagZone2);

  // Exactly "WriteOnly" keeps a zone out; another option does not.
  chip.Zone[2].Option = "WriteOnly";
  EXPECT_TRUE(PlanReadParameterBoxes(chip, {}, ReadMode::Read).boxes.empty());
  chip.Zone[2].Option = "WriteOnlyNot";
  EXPECT_EQ(PlanReadParameterBoxes(chip, {}, ReadMode::Read).boxes.size(), 1u);

  // Addresses and lengths a Tag cannot hold, or bytes past zone 3, get no box.
  chip.Zone[3] = Zone("Config", 0, 0xFFF);
  // Zone 3 holds 0x1000 bytes here. Far and Long each need a thirteenth bit; Past would end at
  // 0xFFE + 3 = 0x1001, one byte too far. Last ends at exactly 0x1000 and is the only one to fit.
  const std::vector<ConfigParameterItem> odd = {
      Item("Far", "10", 0x1000, 1), Item("Long", "10", 0, 0x1000), Item("Past", "10", 0xFFE, 3),
      Item("Missing", "10", -1, -1), Item("Empty", "10", 0, 0), Item("Last", "10", 0xFFF, 1)};
  plan = PlanReadParameterBoxes(chip, odd, ReadMode::Read);
  ASSERT_EQ(Captions(plan), (std::vector<std::string>{"Data2", "Last"}));
  // Address 0xFFF shifted left by 12 plus length 1 is 0xFFF001, the largest address the tag can
  // carry, added to the item base.
  EXPECT_EQ(plan.boxes[1].tag, 0x3FFF001u);
}

TEST(ReadBoxes, AFifthRangeFindsNoBox) {
  CBasicInfo chip;
  chip.Zone[1] = Zone("Data1", 0, 0x7F);
  chip.Zone[2] = Zone("Data2", 0, 0x7F);
  chip.Zone[3] = Zone("Config", 0, 0x3F);
  std::vector<ConfigParameterItem> items = {Item("A", "10", 0, 1), Item("B", "10", 1, 1), Item("C", "10", 2, 1)};
  ReadParameterBoxes plan = PlanReadParameterBoxes(chip, items, ReadMode::Read);
  EXPECT_EQ(Captions(plan), (std::vector<std::string>{"Data1", "Data2", "A", "B"}));
  // Two zones and two items fill the four places. C is dropped, and this flag is the only trace of
  // it in the plan.
  EXPECT_TRUE(plan.tooMany);
  // An item that is not offered needs no box.
  items[2].code = "0";
  // With C's access digit 0, the four remaining boxes fit exactly, so the flag counts offered
  // items only.
  EXPECT_FALSE(PlanReadParameterBoxes(chip, items, ReadMode::Read).tooMany);
}

// --- reports -------------------------------------------------------------------------------------

std::array<tgZoneInfo, kZoneCount> Zones(bool word = false) {
  // Zone 2 is left at its defaults, and word applies to the code zone alone.
  std::array<tgZoneInfo, kZoneCount> z{};
  z[0] = Zone("Code", 0, 0xFFFF, word);
  z[1] = Zone("Data", 0, 0xFF);
  z[3] = Zone("Config", 0, 0xF);
  return z;
}

// differences at addresses 0, 1, 2 ...; the last found (entry 4095) at 0xFFFF.
void Fill(tgBlankResult& list, int total) {
  for (int i = 0; i < total; ++i) {
    // From the 4096th difference on, the index stays at the last entry, so each later one
    // overwrites it and the entry ends up holding the last found.
    const std::size_t slot = static_cast<std::size_t>(std::min(i, kMaxDifferences - 1));
    list.Address[slot] = i < kMaxDifferences - 1 ? i : 0xFFFF;
    list.Read[slot] = 0x00;
  }
  // Total counts what was found and Count what is stored. With 5000 found they are 5000 and 4096,
  // and the report takes the number left out from the gap.
  list.Total = total;
  list.Count = std::min(total, kMaxDifferences);
}

// 4096 is the largest total that fits without a gap; 5000 forces the marker lines.
TEST(ReadReport, AtMost4095DifferencesThenTheCountLeftOutAndTheLast) {
  const std::array<TContentBox, 4> none{};
  for (int total : {4096, 5000}) {
    SCOPED_TRACE(total);
    std::array<tgBlankResult, 3> lists{};
    Fill(lists[0], total);
    const std::vector<std::string> lines = BlankReport(Zones(), lists, true, none);
    ASSERT_EQ(lines[0], " =============== Code =============== ");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "    " + Msg(S_BlankAdr) + "        " + Msg(S_BlankData));
    EXPECT_EQ(lines[3], "    00000000      00");
    EXPECT_EQ(lines[3 + 4094], "    00000FFE      00");
    const bool marked = total > kMaxDifferences;
    // Three heading lines, 4096 entries, three marker lines when something was left out, and a
    // closing blank line: 4100 or 4103.
    ASSERT_EQ(lines.size(), 3u + 4096u + (marked ? 3u : 0u) + 1u);
    if (marked) {
      EXPECT_EQ(lines[3 + 4095], "    .......");
      EXPECT_EQ(lines[3 + 4096], "    " + Msg(S_BlankIngnore1) + "904" + Msg(S_BlankIngnore2));
      EXPECT_EQ(lines[3 + 4097], "    .......");
    }
    EXPECT_EQ(lines[lines.size() - 2], "    0000FFFF      00") << "the last difference found";
    EXPECT_EQ(lines.back(), "");
  }
}

TEST(ReadReport, WordZonesShowWordAddressesWithTheirByte) {
  std::array<tgVerifyResult, kZoneCount> lists{};
  // The lists hold byte offsets, and words are stored high byte first. 0x21 is odd, so it is the
  // low byte of word 0x10; 0x40 is the high byte of word 0x20.
  lists[0].Address[0] = 0x21;
  lists[0].Read[0] = 0x3F;
  lists[0].Expected[0] = 0x12;
  lists[0].Address[1] = 0x40;
  lists[0].Read[1] = 0xAB;
  lists[0].Expected[1] = 0xCD;
  lists[0].Count = lists[0].Total = 2;
  const std::vector<std::string> lines = VerifyReport(Zones(true), lists, true, {}, true, true);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "    " + Msg(S_VerifyAdr) + "          " + Msg(S_VerifyChipData) + "    " + Msg(S_VerifyBuffData));
  EXPECT_EQ(lines[3], "    00000010L     3F           12");
  EXPECT_EQ(lines[4], "    00000020H     AB           CD");
}

TEST(ReadReport, VerdictsOfTheZonesCoveredWithoutDifferences) {
  std::array<TContentBox, 4> boxes{};
  boxes[0] = {true, kTagZone1, "", ""};
  boxes[1] = {true, kTagConfigItem + 4, "10", ""};
  const std::array<tgVerifyResult, kZoneCount> lists{};
  // A section without differences takes four lines: heading, blank, verdict, blank. The third of
  // each four is picked, which works only while no list holds a difference. The bound is written
  // as i + 2 so that an empty report does not wrap.
  auto verdicts = [](const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 2 < lines.size(); i += 4) out.push_back(lines[i + 2]);
    return out;
  };
  const std::string ok = "    " + Msg(S_VerifyOK), notPass = "    " + Msg(S_VerifyNotPass);
  EXPECT_EQ(verdicts(VerifyReport(Zones(), lists, true, boxes, true, true)), (std::vector<std::string>{ok, ok, ok}));
  // The programmer's own checks decide zone 0 (download) and zone 3 (MAC).
  EXPECT_EQ(verdicts(VerifyReport(Zones(), lists, true, boxes, false, false)),
            (std::vector<std::string>{notPass, ok, notPass}));
  // With code and configuration both left out, the data section moves to the front.
  boxes[1].Checked = false;
  EXPECT_EQ(VerifyReport(Zones(), lists, false, boxes, true, true).front(), " =============== Data =============== ");

  // Nothing selected: an empty report.
  EXPECT_TRUE(BlankReport(Zones(), {}, false, {}).empty());
  EXPECT_TRUE(VerifyReport(Zones(), lists, false, {}, true, true).empty());
  // Line ends go between lines only, with none after the last, and an empty line is kept.
  EXPECT_EQ(JoinReportLines({"a", "", "b"}), "a\r\n\r\nb");
}

// The catalogue names its zones in Chinese; the lines, reports and boxes show them in the active
// language, as the zone tabs do.
TEST(ReadTexts, ZoneNamesShowInTheActiveLanguage) {
  CBasicInfo chip;
  chip.Zone[0] = Zone("代码区", 0, 0xFFF);
  chip.Zone[1] = Zone("数一区", 0, 0x7F);
  chip.Zone[3] = Zone("配置区", 0, 0xF);
  // These copies keep the Chinese names from before any language is loaded, so the English row
  // passes only if the names are translated when the text is built.
  std::array<tgZoneInfo, kZoneCount> zones = chip.Zone;
  std::array<tgBlankResult, 3> blank{};
  blank[0].Address[0] = 0;
  blank[0].Read[0] = 0x46;
  blank[0].Count = blank[0].Total = 1;
  std::array<tgVerifyResult, kZoneCount> verify{};
  verify[0].Address[0] = 0;
  verify[0].Read[0] = 0x46;
  verify[0].Expected[0] = 0xFF;
  verify[0].Count = verify[0].Total = 1;
  std::array<TContentBox, 4> boxes{};
  boxes[0] = {true, kTagZone1, "", ""};
  boxes[1] = {true, kTagConfigItem + 4, "10", ""};

  struct Row {
    bool english;
    const char *code, *data, *config;
  } rows[] = {{false, "代码区", "数一区", "配置区"}, {true, "Code", "Data 1", "Config"}};
  // The built-in language must come first, because a loaded language stays in force for later
  // rows.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    if (r.english) {
      ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
    }
    const std::string code = r.code;
    EXPECT_EQ(BlankDifferenceText(blank[0], chip.Zone[0].Name), Msg(S_NotBlank) + code + "(0x00000000: 0x46)");
    EXPECT_EQ(VerifyDifferenceText(verify[0], false, chip.Zone[0].Name),
              Msg(S_VerifyNotPass) + code + "(0x00000000: 0x46/ 0xFF)");
    EXPECT_EQ(BlankReport(zones, blank, true, boxes).front(), " =============== " + code + " =============== ");
    const std::vector<std::string> report = VerifyReport(zones, verify, true, boxes, true, true);
    ASSERT_EQ(report.size(), 13u);
    EXPECT_EQ(report[0], " =============== " + code + " =============== ");
    EXPECT_EQ(report[5], " =============== " + std::string(r.data) + " =============== ");
    EXPECT_EQ(report[9], " =============== " + std::string(r.config) + " =============== ");
    EXPECT_EQ(Captions(PlanReadParameterBoxes(chip, {}, ReadMode::Verify)), std::vector<std::string>{r.data});
  }
  // The language is shared state; without this, tests run afterwards would see English names.
  UseBuiltInLanguage();
}

}  // namespace
}  // namespace fb
