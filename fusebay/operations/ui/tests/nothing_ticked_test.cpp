// Every chip of the default catalogue, a chip that is not blank in the socket, and the window's
// Verify, Blank and One Touch with nothing ticked: each is refused with its reason (nothing ticked
// can be compared or blank-checked, no operation is ticked; the chip that offers nothing to check,
// that it cannot be read back), the chip gets nothing (no power, no ID read), no chip is counted,
// and a second press says the same. With something ticked again the same dialog runs: the refusal
// left nothing behind.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/mainwindow/operation_routes.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/frm_read_pld.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Named;
using testing::ReadDialogRig;

struct NothingTickedChip {
  const char* maker;
  const char* chip;
  // Why the window offers no Verify for the chip; empty: it does.
  const char* noVerify = "";
  // Why the chip's verify dialog has no box that leaves it nothing to compare; empty: it has.
  const char* alwaysCompares = "";
  // What the refusals say, and why when it is not "nothing ticked".
  ErrorCode refusal = ec::NothingToVerify;
  ErrorCode blankRefusal = ec::NothingToBlank;
  const char* why = "";
  // Why the window offers no Blank; empty: it does.
  const char* noBlank = "";
  // Why the chip's blank dialog checks something whatever is unticked; empty: it does not.
  const char* alwaysChecks = "";
  // Why the window offers no One Touch; empty: it does.
  const char* noOneTouch = "";
};

constexpr const char* kLpc900 = "the sectors' CRCs and the configuration bytes are always compared; only the EEPROM has a box";
constexpr const char* kLpc900Blank = "an LPC900 chip is not blank-checked: its sectors are compared by their CRCs";
constexpr const char* kPlugin = "the chip-family plug-in's verify compares its rows without boxes";
constexpr const char* kPld = "a PLD's blank check covers its fuse rows whatever its code box says";
constexpr const char* kTestOnly = "a chip that holds nothing is tested, not programmed";

const std::vector<NothingTickedChip>& Chips() {
  static const std::vector<NothingTickedChip> chips = {
      {.maker = "ATMEL", .chip = "AT27C010"},
      {.maker = "ATMEL", .chip = "AT24C02"},
      {.maker = "ATMEL", .chip = "AT89S52"},
      {.maker = "ATMEL", .chip = "AT89S52@PLCC44"},
      {.maker = "WINBOND", .chip = "W25Q64JV"},
      {.maker = "MXIC", .chip = "MX25L25645G"},
      {.maker = "MICROCHIP", .chip = "PIC16F628A"},
      {.maker = "MICROCHIP", .chip = "HCS301", .refusal = ec::NotReadBack, .blankRefusal = ec::NotBlankChecked,
       .why = "its dialogs offer no code zone and its encoder's words cannot be read back"},
      {.maker = "SAMSUNG", .chip = "K9F1G08U0D"},
      {.maker = "MAXIM", .chip = "DS2460"},
      {.maker = "MAXIM", .chip = "DS28E01"},
      {.maker = "HITACHI", .chip = "HM62256", .noVerify = "an SRAM holds nothing once powered off: the window offers its Test",
       .noBlank = kTestOnly, .noOneTouch = kTestOnly},
      {.maker = "NXP", .chip = "P89LV51RD2"},
      {.maker = "NXP", .chip = "P89V51RD2", .alwaysCompares = kPlugin,
       .noBlank = "the family is compared by its CRC while it is programmed; it is not blank-checked"},
      {.maker = "NXP", .chip = "LPC2103"},
      {.maker = "NXP", .chip = "74HC00", .noVerify = "a logic chip holds nothing to compare: the window offers its Test",
       .noBlank = kTestOnly, .noOneTouch = kTestOnly},
      {.maker = "NXP", .chip = "P89LPC932A1", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC936", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC972", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC952", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC9151", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC9321", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC9102", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "NXP", .chip = "P89LPC954", .alwaysCompares = kLpc900, .noBlank = kLpc900Blank},
      {.maker = "FUSEBAY", .chip = "FB8C05"},
      {.maker = "LATTICE", .chip = "GAL16V8", .alwaysChecks = kPld},
      {.maker = "LATTICE", .chip = "ATF16LV8C", .alwaysChecks = kPld},
      {.maker = "LATTICE", .chip = "GAL20V8", .alwaysChecks = kPld},
      {.maker = "LATTICE", .chip = "GAL22V10", .alwaysChecks = kPld},
      {.maker = "INFINEON", .chip = "XC888"},
      {.maker = "AMIC", .chip = "A25L016"},
      {.maker = "ALTERA", .chip = "EPM3032A", .alwaysChecks = kPld},
  };
  return chips;
}

// One press of a dialog's run button: the status line's last line and whether the chip got
// anything.
struct Press {
  std::string line;
  bool chipTouched = false;
};

// The memory read dialog or the PLD one, open in the mode of its command: its boxes and its button.
struct OpenDialog {
  QDialog& dialog;
  QPushButton* run;
  THintBar* bar;
  // Every content box, ticked or not, shown or not.
  std::vector<QCheckBox*> contentBoxes;
  QCheckBox* code;
};

bool ChipTouched(ReadDialogRig& r) { return !r.unit().ChipWorkDone().empty() || r.unit().State().chipPowered; }

Press PressRun(ReadDialogRig& r, OpenDialog& d) {
  r.unit().ClearChipWork();
  d.run->click();
  return {testing::LastLine(*d.bar), ChipTouched(r)};
}

// The window's command opened, act run on its dialog, the dialog closed. False when none showed.
bool WithDialog(ReadDialogRig& r, OperationCommand command, const std::function<void(OpenDialog&)>& act) {
  auto boxes = [](QDialog& d) {
    std::vector<QCheckBox*> out;
    for (const char* name : {"ckbCode", "ckbParameter1", "ckbParameter2", "ckbParameter3", "ckbParameter4"})
      if (auto* b = d.findChild<QCheckBox*>(name)) out.push_back(b);
    return out;
  };
  auto memory = testing::ModalAnswer::For<TfrmRead>([&](TfrmRead& d) {
    OpenDialog open{d, Named<QPushButton>(d, "BtnRead"), Named<THintBar>(d, "HintBar1"), boxes(d),
                    Named<QCheckBox>(d, "ckbCode")};
    act(open);
    Named<QPushButton>(d, "Button2")->click();
  });
  auto pld = testing::ModalAnswer::For<TfrmReadPLD>([&](TfrmReadPLD& d) {
    OpenDialog open{d, Named<QPushButton>(d, "BtnRead"), Named<THintBar>(d, "HintBar1"), boxes(d),
                    Named<QCheckBox>(d, "ckbCode")};
    act(open);
    d.reject();
  });
  EXPECT_TRUE(r.main().Operations().Run(command));
  return memory->answered() + pld->answered() == 1;
}

void UntickEveryBox(const std::vector<QCheckBox*>& boxes) {
  for (QCheckBox* b : boxes)
    if (b->isVisible() && b->isEnabled() && b->isChecked()) b->click();
}

// Twice in the open dialog with every content box unticked: refused with the reason, the chip not
// touched, the programmer marked failed.
void ExpectRefusedTwice(ReadDialogRig& r, OpenDialog& d, const std::string& refused, const char* why) {
  UntickEveryBox(d.contentBoxes);
  for (int press = 1; press <= 2; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    auto report = testing::ModalAnswer::For<TfrmResult>([](TfrmResult& window) { window.close(); });
    const Press p = PressRun(r, d);
    EXPECT_EQ(report->answered(), 0) << "a report of nothing";
    EXPECT_EQ(p.line, refused) << why;
    EXPECT_FALSE(p.chipTouched) << "the chip was powered for a run of nothing";
    EXPECT_EQ(r.Light(), testing::kLightFailed);
  }
}

// The code box ticked again, over one address: the same dialog runs (a run to the end shows its
// report). False when the chip's dialog has no code box to tick.
bool PressWithTheCodeTicked(ReadDialogRig& r, OpenDialog& d, Press& again) {
  if (!d.code->isEnabled() || !d.code->isVisible()) return false;
  d.code->click();
  if (auto* end = d.dialog.findChild<QLineEdit*>("edEndAdr"); end && end->isEnabled())
    end->setText(d.dialog.findChild<QLineEdit*>("edBgnAdr")->text());
  auto report = testing::ModalAnswer::For<TfrmResult>([](TfrmResult& window) { window.close(); });
  again = PressRun(r, d);
  return true;
}

// The window's command offers the dialog: its button is shown and enabled.
bool Offered(TfrmMain& w, const char* button) {
  const QToolButton* b = Named<QToolButton>(w, button);
  return b->isVisibleTo(&w) && b->isEnabled();
}

// A chip of the selected kind that is not blank: the start of its code zone holds bytes no blank
// chip does.
void SeatChipThatIsNotBlank(ReadDialogRig& r) {
  const std::int32_t size = r.main().pBasicInfo()->Zone[0].Size;
  r.SocketWrite(0, 0, testing::Bytes(static_cast<std::size_t>(std::clamp(size, 0, 16)), 0x12));
}

// The window's command, its dialog pressed twice with every content box unticked (refused with
// the reason), then with the code box ticked again (it runs; again tells how).
void ExpectTheDialogRefuses(ReadDialogRig& r, OperationCommand command, ErrorCode refusal, const char* why,
                            const std::function<void(const Press&)>& again) {
  const std::string refused = CategoryLine(kCategoryError, " " + ErrorCodeText(r.main().Context(), refusal));
  ASSERT_TRUE(WithDialog(r, command, [&](OpenDialog& d) {
    ExpectRefusedTwice(r, d, refused, why);
    Press ticked;
    if (!PressWithTheCodeTicked(r, d, ticked)) return;
    EXPECT_NE(ticked.line, refused);
    EXPECT_TRUE(ticked.chipTouched) << ticked.line;
    again(ticked);
  }));
}

void ExpectVerifyRefused(ReadDialogRig& r, const NothingTickedChip& c) {
  TfrmMain& w = r.main();
  if (*c.noVerify) {
    EXPECT_FALSE(Offered(w, "BtnVerify")) << "the table says: " << c.noVerify;
    return;
  }
  ASSERT_TRUE(Offered(w, "BtnVerify")) << "the window offers no Verify";
  const OperationDialog dialog = RouteFor(OperationCommand::Verify, *w.pBasicInfo()).dialog;
  if (*c.alwaysCompares) {
    EXPECT_TRUE(dialog == OperationDialog::PluginVerify || dialog == OperationDialog::Verify900 ||
                dialog == OperationDialog::VerifyLPC954)
        << "the table says: " << c.alwaysCompares;
    return;
  }
  ExpectTheDialogRefuses(r, OperationCommand::Verify, c.refusal, c.why, [](const Press&) {});
}

void ExpectBlankRefused(ReadDialogRig& r, const NothingTickedChip& c) {
  TfrmMain& w = r.main();
  if (*c.noBlank) {
    EXPECT_FALSE(Offered(w, "BtnBlank")) << "the table says: " << c.noBlank;
    return;
  }
  ASSERT_TRUE(Offered(w, "BtnBlank")) << "the window offers no Blank";
  if (*c.alwaysChecks) {
    EXPECT_EQ(RouteFor(OperationCommand::Blank, *w.pBasicInfo()).dialog, OperationDialog::ReadPLD)
        << "the table says: " << c.alwaysChecks;
    return;
  }
  // Ticked again, the code zone is found not blank.
  ExpectTheDialogRefuses(r, OperationCommand::Blank, c.blankRefusal, c.why, [](const Press& again) {
    EXPECT_NE(again.line.find(Msg(S_NotBlank)), std::string::npos) << again.line;
  });
}

// One Touch's log after a press, its counter and whether the chip got anything.
struct Run {
  std::vector<std::string> log;
  std::string counter;
  bool chipTouched = false;
};

// The log's line before the separator a run ends with.
std::string LastSaid(const Run& run) { return run.log.size() >= 2 ? run.log[run.log.size() - 2] : std::string(); }

Run PressOneTouch(ReadDialogRig& r, TfrmOneTouch& d) {
  r.unit().ClearChipWork();
  Named<QPushButton>(d, "BtnRun")->click();
  Run run;
  const LineMemoModel& lines = Named<TLineMemo>(d, "LineMemo")->Lines();
  for (std::size_t i = 0; i < lines.Count(); ++i) run.log.push_back(lines.At(i).text);
  run.counter = Named<QLineEdit>(d, "edCNT")->text().toStdString();
  run.chipTouched = ChipTouched(r);
  return run;
}

// With every operation unticked, Run twice: refused with its reason, no chip counted. Then Blank
// alone: the chip that cannot be read back is refused, any other is checked and found not blank.
void ExpectOneTouchRefused(ReadDialogRig& r, const NothingTickedChip& c) {
  TfrmMain& w = r.main();
  if (*c.noOneTouch) {
    EXPECT_FALSE(Offered(w, "BtnOneTouch")) << "the table says: " << c.noOneTouch;
    return;
  }
  ASSERT_TRUE(Offered(w, "BtnOneTouch")) << "the window offers no One Touch";
  auto one = testing::ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) {
    auto* all = Named<QCheckBox>(d, "ckbSelectAll");
    all->setChecked(true);
    all->click();  // every operation unticked
    const std::string counter = Named<QLineEdit>(d, "edCNT")->text().toStdString();
    const std::string refused = ErrorCodeText(w.Context(), ec::NothingToRun);
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE("run " + std::to_string(press));
      const Run run = PressOneTouch(r, d);
      EXPECT_EQ(LastSaid(run), refused);
      EXPECT_EQ(run.log.back(), "-");
      EXPECT_EQ(run.counter, counter) << "a chip counted for a run of nothing";
      EXPECT_FALSE(run.chipTouched) << "the chip was powered for a run of nothing";
      EXPECT_EQ(r.Light(), testing::kLightFailed);
    }
    auto* blank = Named<QCheckBox>(d, "ckbBlank");
    if (blank->isVisibleTo(&d)) {
      blank->click();
      const Run run = PressOneTouch(r, d);
      const std::string said = LastSaid(run);
      if (c.blankRefusal == ec::NotBlankChecked) {
        EXPECT_EQ(said, ErrorCodeText(w.Context(), ec::NotBlankChecked)) << c.why;
        EXPECT_FALSE(run.chipTouched);
      } else {
        EXPECT_EQ(said, Msg(S_elBlank));
        EXPECT_TRUE(run.chipTouched);
      }
      EXPECT_EQ(run.counter, counter);
    }
    Named<QPushButton>(d, "BtnClose")->click();
  });
  Named<QToolButton>(w, "BtnOneTouch")->click();
  EXPECT_EQ(one->answered(), 1);
}

class NothingTicked : public ::testing::TestWithParam<NothingTickedChip> {};

TEST_P(NothingTicked, IsRefusedWithItsReasonBeforeTheChipGetsAnything) {
  const NothingTickedChip& c = GetParam();
  ReadDialogRig r(testing::MatchingSocket());
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;  // a chip's notices, read and closed
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
  }
  SeatChipThatIsNotBlank(r);
  {
    SCOPED_TRACE("Verify");
    ExpectVerifyRefused(r, c);
  }
  {
    SCOPED_TRACE("Blank");
    ExpectBlankRefused(r, c);
  }
  {
    SCOPED_TRACE("One Touch");
    ExpectOneTouchRefused(r, c);
  }
}

void PrintTo(const NothingTickedChip& c, std::ostream* out) { *out << c.chip; }

INSTANTIATE_TEST_SUITE_P(Chips, NothingTicked, ::testing::ValuesIn(Chips()), testing::ChipRowName());

// The table is the catalogue: every chip the programmer's catalogue lists, and no other.
TEST(NothingTickedTable, ListsEveryChipOfTheCatalogue) {
  EXPECT_EQ(testing::TabledChips(Chips()), testing::DefaultCatalogueChips());
}

}  // namespace
}  // namespace fb
