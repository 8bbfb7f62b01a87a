// One table of typed code ranges, run through every door that takes one, as a person starts each
// from the main window: wholly before the zone's first address, across it, inside, the first and
// the last byte, across the end, wholly past it; on a byte zone, a word zone, a large NAND's window
// (Chip > Program Range) and DS2460's zone that starts at 80. A range with no byte of the zone is
// refused before the programmer is asked anything, with the end that applies named; a cut one says
// what it ran; nothing outside the range is read, judged or written.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/link/packets.h"
#include "fusebay/operations/parameter_box.h"
#include "fusebay/mainwindow/ui/buffer_tool_dialogs.h"
#include "fusebay/operations/guide_run.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/catalogue_chip_files.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "protocol/firmware_frames.h"

namespace fb::code_range_table {
namespace {

using testing::Bytes;
using testing::ModalAnswer;
using testing::Named;
using testing::ReadDialogRig;

constexpr int kRead = 82, kBlank = 66, kVerify = 86;

struct ZoneRow {
  const char* what;
  const char* maker;
  const char* chip;
  std::vector<testing::Pick> picks = {};
  bool window = false;
};

// A row is named by its chip in the test's name and its failures.
void PrintTo(const ZoneRow& z, std::ostream* os) { *os << z.chip; }

const ZoneRow kZones[] = {
    {"a byte zone", "ATMEL", "AT24C02"},
    {"a word zone", "MICROCHIP", "PIC16F628A"},
    {"a NAND window", "SAMSUNG", "K9F1G08U0D", {}, true},
    {"a zone from 80", "MAXIM", "DS2460", {testing::kDs2460SecretInUse}},
};

enum class Fit { Inside, Cut, Before, Past };

// A typed range in the zone's units, and what of it is run.
struct RangeRow {
  const char* what;
  std::uint32_t from, to;
  Fit fit;
  std::uint32_t first = 0, last = 0;
};

// The table, from the zone's ends; the rows before it only where the zone leaves room for them.
std::vector<RangeRow> RangesOf(const tgZoneInfo& z) {
  const auto begin = static_cast<std::uint32_t>(z.Begin), end = static_cast<std::uint32_t>(z.End);
  std::vector<RangeRow> rows;
  if (begin >= 0x10) {
    rows.push_back({"wholly before", 0, begin - 1, Fit::Before});
    rows.push_back({"across the start", begin - 0x10, begin + 0xF, Fit::Cut, begin, begin + 0xF});
  }
  rows.push_back({"inside", begin + 0x10, begin + 0x1F, Fit::Inside, begin + 0x10, begin + 0x1F});
  rows.push_back({"the first byte", begin, begin, Fit::Inside, begin, begin});
  rows.push_back({"the last byte", end, end, Fit::Inside, end, end});
  rows.push_back({"across the end", end - 0xF, end + 0x10, Fit::Cut, end - 0xF, end});
  rows.push_back({"wholly past", end + 1, end + 0x100, Fit::Past});
  return rows;
}

// What the chip, the buffer and the program run hold at each byte of the zone: never blank, within
// a 14-bit word, and different from each other.
std::uint8_t ChipByte(std::uint32_t o) { return static_cast<std::uint8_t>(1 + o * 7 % 0x3D); }
std::uint8_t ProgramByte(std::uint32_t o) { return static_cast<std::uint8_t>(ChipByte(o) + 1); }
std::uint8_t BufferByte(std::uint32_t o) { return static_cast<std::uint8_t>(ChipByte(o) + 2); }

// The bytes of the zone the table's ranges touch: its first and its last 0x40.
constexpr std::uint32_t kProbe = 0x40;

struct Table {
  ReadDialogRig& r;
  const tgZoneInfo zone;
  const bool window;
  std::uint32_t Unit() const { return zone.WordMode ? 2 : 1; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(zone.Size); }
  std::vector<std::uint32_t> ProbeOffsets() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t o = 0; o < Size(); ++o)
      if (o < kProbe || o >= Size() - kProbe) out.push_back(o);
    return out;
  }
  // The bytes of the range run, as offsets in the zone.
  std::uint32_t Offset(std::uint32_t address) const { return (address - static_cast<std::uint32_t>(zone.Begin)) * Unit(); }
  bool InRun(const RangeRow& row, std::uint32_t o) const {
    return row.fit != Fit::Before && row.fit != Fit::Past && o >= Offset(row.first) && o < Offset(row.last) + Unit();
  }
  // The programmer's memory of a NAND chip is the whole chip; the others' start at the zone.
  std::uint32_t SimOffset(std::uint32_t o) const { return window ? static_cast<std::uint32_t>(zone.Begin) + o : o; }

  void SetChip(std::uint8_t (*byte)(std::uint32_t)) {
    r.unit().UpdateState([&](sim::UnitState& s) {
      for (std::uint32_t o : ProbeOffsets()) s.socket.zones[0].memory.Set(SimOffset(o), byte(o));
    });
  }
  std::uint8_t Chip(std::uint32_t o) {
    std::uint8_t b = 0;
    r.unit().ViewState([&](const sim::UnitState& s) {
      Bytes one(1);
      s.socket.zones[0].memory.Read(SimOffset(o), one);
      b = one[0];
    });
    return b;
  }
  void SetBuffer(std::uint8_t (*byte)(std::uint32_t)) {
    CZoneBuffer& buffer = testing::HexView(r.main()).Buffer();
    for (std::uint32_t o : ProbeOffsets()) {
      const std::uint8_t b = byte(o);
      ASSERT_TRUE(buffer.SetData(0, o, 1, &b, true));
    }
  }
  std::uint8_t Buffer(std::uint32_t o) {
    std::uint8_t b = 0;
    EXPECT_TRUE(testing::HexView(r.main()).Buffer().GetData(0, o, 1, &b));
    return b;
  }

  std::string RefusalText(Fit fit) const {
    if (fit == Fit::Before) return Txt(window ? T_RangeBeforeWindow : T_RangeBeforeBegin);
    return Txt(window ? T_RangePastWindowEnd : T_RangePastEnd);
  }
  std::string CutText(const RangeRow& row) const {
    return Txt(window ? T_RangeCutToWindow : T_RangeCut, {HexUpper(row.first, 8), HexUpper(row.last, 8)});
  }
};

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Since the traffic was last cleared the chip was asked nothing: the programmer got only commands of
// its own (opened again, its model asked, its status light set).
bool NothingForTheChip(ReadDialogRig& r) {
  return std::ranges::all_of(r.unit().Commands(), [](const sim::Packet& c) {
    return c[2] == frames::kCmdResync || c[2] == link::kCmdVersionBlock || c[2] == frames::kCmdQuery ||
           (c[2] == frames::kCmdControl && c[8] == frames::kControlLight);
  });
}

std::vector<std::string> MemoTexts(const QWidget& d) {
  std::vector<std::string> out;
  const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
  for (std::size_t i = 0; i < lines.Count(); ++i) out.push_back(lines.At(i).text);
  return out;
}

// Only the code range: the other boxes of a dialog unticked.
void OnlyTheCode(QWidget& d) {
  for (const char* name : {"ckbParameter1", "ckbParameter2", "ckbParameter3", "ckbParameter4"})
    if (auto* box = d.findChild<QCheckBox*>(name)) box->setChecked(false);
  if (auto* code = d.findChild<QCheckBox*>("ckbCode")) code->setChecked(true);
}

// The other zones unticked, the configuration kept: a DS2460's verify takes in its MAC, and a NAND's
// spare area is not the code range's.
void NoOtherZone(QWidget& d) {
  for (const char* name : {"ckbParameter1", "ckbParameter2", "ckbParameter3", "ckbParameter4"})
    if (auto* box = d.findChild<QCheckBox*>(name)) {
      const std::uint32_t tag = box->property("Tag").toUInt();
      if (tag == kTagZone1 || tag == kTagZone2) box->setChecked(false);
    }
}

void TypeRange(QWidget& d, const RangeRow& row) {
  Named<QLineEdit>(d, "edBgnAdr")->setText(QString::fromStdString(HexUpper(row.from, 8)));
  Named<QLineEdit>(d, "edEndAdr")->setText(QString::fromStdString(HexUpper(row.to, 8)));
}

// The window started with the row's chip chosen (a NAND's window through Chip > Program Range) and
// its buffer filled as a person fills it.
void StartZone(ReadDialogRig& r, const ZoneRow& z) {
  r.rig.prompt.defaultAnswer = PromptAnswer::Yes;
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip(z.maker, z.chip), 1);
  }
  if (z.window) {
    testing::ChooseNandWindow(w);
    ASSERT_EQ(w.pBasicInfo()->Zone[0].Begin, static_cast<int>(testing::kNandWindow.BgnAdr));
  }
  std::mt19937 random(testing::ChipSeed(z.chip));
  ASSERT_NO_FATAL_FAILURE(testing::FillBuffer(w, z.picks, random));
}

bool Refused(const RangeRow& row) { return row.fit == Fit::Before || row.fit == Fit::Past; }

class RangeTable : public ::testing::TestWithParam<ZoneRow> {
 protected:
  // The row's chip chosen and its buffer filled; the programmer's traffic recorded from now on.
  Table Start(ReadDialogRig& r) {
    StartZone(r, GetParam());
    r.unit().RecordTraffic();
    return Table{r, r.main().pBasicInfo()->Zone[0], GetParam().window};
  }
};

// Read, then Verify over what was read, then Blank over a chip that holds data, then Program: each
// through its own dialog, for each row of the table. Then Go To each row's first address.
TEST_P(RangeTable, ReadVerifyBlankProgramAndGoToTakeTheRangeTyped) {
  const ZoneRow& zr = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  Table t = Start(r);
  ASSERT_FALSE(HasFatalFailure());
  for (const RangeRow& row : RangesOf(t.zone)) {
    SCOPED_TRACE(std::string(zr.what) + ", " + row.what);
    const bool refused = Refused(row);
    // What a refused run says and sends, and what a run that ran says.
    auto expectOutcome = [&](const std::vector<std::string>& lines, const char* step) {
      SCOPED_TRACE(step);
      if (refused) {
        EXPECT_EQ(lines.back(), CategoryLine(kCategoryError, " " + t.RefusalText(row.fit))) << Joined(lines);
        EXPECT_TRUE(NothingForTheChip(r)) << "the chip was asked";
      } else {
        EXPECT_EQ(Has(lines, t.CutText(row)), row.fit == Fit::Cut) << Joined(lines);
      }
    };
    auto runRead = [&](int tag, const char* step) {
      std::vector<std::string> lines;
      r.unit().ClearTraffic();
      EXPECT_TRUE(r.WithReadDialog(tag, [&](TfrmRead& d) {
        OnlyTheCode(d);
        if (auto* report = d.findChild<QCheckBox*>("ckbOverResult")) report->setChecked(false);
        TypeRange(d, row);
        Named<QPushButton>(d, "BtnRead")->click();
        lines = testing::Lines(*Named<THintBar>(d, "HintBar1"));
        Named<QPushButton>(d, "Button2")->click();
      }));
      expectOutcome(lines, step);
      return lines;
    };

    // Read: the range's bytes come from the chip; the buffer keeps every other byte.
    t.SetChip(ChipByte);
    ASSERT_NO_FATAL_FAILURE(t.SetBuffer(BufferByte));
    const std::vector<std::string> read = runRead(kRead, "Read");
    if (!refused) {
      EXPECT_TRUE(testing::Succeeded(read)) << Joined(read);
    }
    for (std::uint32_t o : t.ProbeOffsets())
      ASSERT_EQ(t.Buffer(o), t.InRun(row, o) ? ChipByte(o) : BufferByte(o)) << "buffer byte " << o;

    // Verify: the buffer now equals the chip over the range only, so a byte judged outside it fails.
    const std::vector<std::string> verify = runRead(kVerify, "Verify");
    if (!refused) {
      EXPECT_TRUE(testing::Succeeded(verify)) << Joined(verify);
    }

    // Blank: the chip holds data in every byte, so the first byte of the range is the first not blank.
    const std::vector<std::string> blank = runRead(kBlank, "Blank");
    if (!refused) {
      EXPECT_TRUE(Has(blank, Msg(S_NotBlank))) << Joined(blank);
      EXPECT_TRUE(Has(blank, "0x" + HexUpper(row.first, 8))) << Joined(blank);
    }

    // Program: the range gets the buffer's bytes; a refused run reaches no erase and no chip.
    ASSERT_NO_FATAL_FAILURE(t.SetBuffer(ProgramByte));
    r.unit().ClearTraffic();
    std::vector<std::string> program;
    EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      // With the chip's other contents, which its verify (a DS2460's MAC) may take in.
      TypeRange(d, row);
      Named<QPushButton>(d, "BtnProgram")->click();
      program = testing::Lines(*Named<THintBar>(d, "HintBar1"));
      Named<QPushButton>(d, "BtnCancel")->click();
    }));
    expectOutcome(program, "Program");
    if (refused) {
      EXPECT_FALSE(Has(program, Msg(S_Erasing)));
      for (std::uint32_t o : t.ProbeOffsets()) ASSERT_EQ(t.Chip(o), ChipByte(o)) << "chip byte " << o;
    } else {
      EXPECT_TRUE(testing::Succeeded(program)) << Joined(program);
      for (std::uint32_t o : t.ProbeOffsets()) {
        if (t.InRun(row, o)) {
          ASSERT_EQ(t.Chip(o), ProgramByte(o)) << "chip byte " << o;
        }
      }
    }
  }

  // Go to: each row's first address is a place in the zone, or is said to lie before or past it.
  CZoneBuffer& buffer = testing::HexView(r.main()).Buffer();
  const auto begin = static_cast<std::uint32_t>(t.zone.Begin), end = static_cast<std::uint32_t>(t.zone.End);
  for (const RangeRow& row : RangesOf(t.zone)) {
    SCOPED_TRACE(std::string(zr.what) + ", go to " + HexUpper(row.from, 8));
    const std::uint32_t focus = buffer.GetCurrentFocusAdr();
    const std::size_t told = r.rig.prompt.asked.size();
    auto answer = ModalAnswer::For<TfrmLocate>([&](TfrmLocate& d) {
      Named<QLineEdit>(d, "edAdr")->setText(QString::fromStdString(HexUpper(row.from, 8)));
      Named<QPushButton>(d, "BtnLocate")->click();
      if (d.isVisible()) d.reject();
    });
    r.main().MenuItem("menuLocate")->trigger();
    ASSERT_EQ(answer->answered(), 1);
    if (row.from < begin || row.from > end) {
      ASSERT_EQ(r.rig.prompt.asked.size(), told + 1);
      EXPECT_EQ(r.rig.prompt.asked.back().text,
                row.from < begin ? Txt(T_LocateBeforeBegin, {HexUpper(row.from, 8), HexUpper(begin, 8)})
                                 : Txt(T_LocatePastEnd, {HexUpper(row.from, 8), HexUpper(end, 8)}));
      EXPECT_EQ(buffer.GetCurrentFocusAdr(), focus) << "the view stays where it was";
    } else {
      EXPECT_EQ(r.rig.prompt.asked.size(), told);
      EXPECT_EQ(buffer.GetCurrentFocusAdr(), t.Offset(row.from));
    }
  }
}

// The batch wizard's range, typed on its first page: a refused batch says why before the first chip
// and sends it nothing; a batch over a cut range programs the first chip over the range that is left.
// One Touch, which takes no range, runs the whole zone, neither cut nor refused.
TEST_P(RangeTable, TheBatchWizardTakesTheRangeAndOneTouchTheWholeZone) {
  const ZoneRow& zr = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  Table t = Start(r);
  ASSERT_FALSE(HasFatalFailure());
  for (const RangeRow& row : RangesOf(t.zone)) {
    SCOPED_TRACE(std::string(zr.what) + ", " + row.what);
    const bool refused = Refused(row);
    t.SetChip(ChipByte);
    ASSERT_NO_FATAL_FAILURE(t.SetBuffer(ProgramByte));
    auto wizard = ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) {
      NoOtherZone(d);
      TypeRange(d, row);
      for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
      r.unit().ClearTraffic();
      Named<QPushButton>(d, "BtnNext")->click();
      CGuideRun& m = *d.Machine();
      if (refused) {
        EXPECT_FALSE(m.Running());
        EXPECT_TRUE(Has(MemoTexts(d), t.RefusalText(row.fit))) << Joined(MemoTexts(d));
        EXPECT_TRUE(NothingForTheChip(r)) << "the chip was asked";
      } else {
        EXPECT_TRUE(testing::RunUntil([&] { return m.Succeeded() + m.Failed() == 1 && !m.InHandler(); }));
        EXPECT_EQ(m.Succeeded(), 1u) << Joined(MemoTexts(d));
        EXPECT_EQ(Has(MemoTexts(d), t.CutText(row)), row.fit == Fit::Cut) << Joined(MemoTexts(d));
        Named<QPushButton>(d, "BtnNext")->click();  // Stop
        ASSERT_TRUE(testing::RunUntil([&] { return !m.Running() && !m.InHandler(); }));
      }
      Named<QPushButton>(d, "BtnClose")->click();
    });
    Named<QToolButton>(r.main(), "BtnBatch")->click();
    ASSERT_EQ(wizard->answered(), 1);
    for (std::uint32_t o : t.ProbeOffsets()) {
      if (refused || t.InRun(row, o)) {
        ASSERT_EQ(t.Chip(o), refused ? ChipByte(o) : ProgramByte(o)) << "chip byte " << o;
      }
    }
  }

  t.SetChip(ChipByte);
  auto oneTouch = ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    Named<QPushButton>(d, "BtnRun")->click();
    const std::vector<std::string> texts = MemoTexts(d);
    EXPECT_FALSE(Has(texts, Msg(S_elUserCancel)));
    EXPECT_FALSE(Has(texts, t.RefusalText(Fit::Before)) || Has(texts, t.RefusalText(Fit::Past))) << Joined(texts);
    const auto begin = static_cast<std::uint32_t>(t.zone.Begin), end = static_cast<std::uint32_t>(t.zone.End);
    EXPECT_FALSE(Has(texts, t.CutText({"the whole zone", begin, end, Fit::Cut, begin, end}))) << Joined(texts);
    EXPECT_EQ(Named<QLineEdit>(d, "edCNT")->text(), "1") << Joined(texts);
    Named<QPushButton>(d, "BtnClose")->click();
  });
  Named<QToolButton>(r.main(), "BtnOneTouch")->click();
  ASSERT_EQ(oneTouch->answered(), 1);
  for (std::uint32_t o : t.ProbeOffsets()) ASSERT_EQ(t.Chip(o), ProgramByte(o)) << "chip byte " << o;
}

// The SRAM test of HM62256 (00000000-00007FFF) over the table's ranges: a range past the chip is
// refused before the programmer is asked, one across its end tests what is left and says so.
TEST(RangeTableSram, TheSramTestTakesTheRangeTyped) {
  ReadDialogRig r(testing::MatchingSocket());
  ASSERT_NO_FATAL_FAILURE(StartZone(r, {"an SRAM", "HITACHI", "HM62256"}));
  const Table t{r, r.main().pBasicInfo()->Zone[0], false};
  r.unit().RecordTraffic();
  for (const RangeRow& row : RangesOf(t.zone)) {
    SCOPED_TRACE(row.what);
    r.unit().ClearTraffic();
    auto answer = ModalAnswer::For<TfrmTestSRAM>([&](TfrmTestSRAM& d) {
      TypeRange(d, row);
      Named<QPushButton>(d, "BtnTest")->click();
      const std::vector<std::string> lines = testing::Lines(*Named<THintBar>(d, "HintBar1"));
      const std::string space = Named<QLineEdit>(d, "edSpace")->text().toStdString();
      if (row.fit == Fit::Past) {
        EXPECT_EQ(lines.back(), CategoryLine(kCategoryError, " " + t.RefusalText(row.fit))) << Joined(lines);
        EXPECT_TRUE(NothingForTheChip(r)) << "the chip was asked";
        EXPECT_EQ(space, "");
      } else {
        EXPECT_EQ(space, "Pass!") << Joined(lines);
        EXPECT_EQ(Has(lines, t.CutText(row)), row.fit == Fit::Cut) << Joined(lines);
      }
      Named<QPushButton>(d, "BtnCancel")->click();
    });
    r.main().MenuItem("menuTest")->trigger();
    ASSERT_EQ(answer->answered(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, RangeTable, ::testing::ValuesIn(kZones),
                         [](const ::testing::TestParamInfo<ZoneRow>& info) { return std::string(info.param.chip); });

}  // namespace
}  // namespace fb::code_range_table
