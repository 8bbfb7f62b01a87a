// The chip tests through the main window's commands on the simulated programmer: the logic-chip
// test beside whatever chip is selected, and each test-only chip's own Test.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "base/messages.h"
#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/catalog_reader.h"
#include "fusebay/link/feedback.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "tools/catalog_compiler/tests/default_sources.h"

namespace fb {
namespace {

using testing::ModalScript;
using testing::Named;
using testing::ReadDialogRig;

constexpr int kChipTypeTag = 18;

// The logic chip of the library in the socket, with a gate dead or not.
void InsertLogicChip(ReadDialogRig& r, const std::string& name, bool deadGate = false) {
  r.unit().UpdateState([&](sim::UnitState& s) {
    s.socket = {};
    s.socket.inserted = true;
    s.socket.family = "logic";
    s.socket.name = name;
    if (deadGate) s.socket.defects.deadGate = 2;
  });
  r.Seat(14);
}

// The code block of the chip's own algorithm file.
std::vector<std::uint8_t> OwnAlgorithmCode(TfrmMain& w) {
  std::string file;
  std::string_view code, params;
  EXPECT_EQ(ReadAlgorithmFileBytes(w.Context(), w.pBasicInfo()->AlgorithmFile, file), ec::Ok);
  EXPECT_EQ(ReadAlgorithmBlocks(file, code, params), ec::Ok);
  return {code.begin(), code.end()};
}

bool ReadSucceeds(ReadDialogRig& r) { return testing::Succeeded(r.ReadThroughTheWindow()); }

struct SelectedChip {
  const char* maker;
  const char* chip;
  int pins;
  bool readDialog;  // read through the memory-chip read dialog
};

// Chips of different families selected while a good NAND gate is tested from the chip menu: the
// vectors' pass is what the window says; closing the test window shows the list again; closing
// the list gives the selected chip its own program back, so that the next Read works.
TEST(ChipTests, ALogicTestPassesBesideAnyChipAndLeavesItReadyToRead) {
  constexpr SelectedChip kChips[] = {
      {"ATMEL", "AT27C010", 32, true},  {"ATMEL", "AT89S52", 40, true},   {"WINBOND", "W25Q64JV", 8, true},
      {"ATMEL", "AT24C02", 8, true},    {"HITACHI", "HM62256", 28, false}, {"LATTICE", "GAL16V8", 20, false},
      {"NXP", "P89LPC932A1", 28, false}, {"NXP", "74HC00", 14, false},
  };
  ReadDialogRig r;
  TfrmMain& w = r.Start(kChips[0].maker, kChips[0].chip, kChips[0].pins);
  for (const SelectedChip& c : kChips) {
    SCOPED_TRACE(c.chip);
    ASSERT_EQ(w.SelectChip(c.maker, c.chip), 1);
    InsertLogicChip(r, "74HC00");
    w.State().ChipRequest.TtlGridPosition = 0;
    std::string said;
    bool listAgain = false;
    ModalScript script;
    script.Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnSelect")->click(); })
        .Then<TfrmTestWindow>([&](TfrmTestWindow& window) {
          Named<QPushButton>(window, "BtnTest")->click();
          said = Named<QLabel>(window, "lblInfor")->text().toStdString();
          Named<QPushButton>(window, "BtnClose")->click();
        })
        .Then<TfrmSelectTTL>([&](TfrmSelectTTL& list) {
          listAgain = list.isVisible();
          Named<QPushButton>(list, "BtnClose")->click();
        });
    w.MenuItem("menuTTLCMOS")->trigger();
    EXPECT_EQ(said, " OK! " + Msg(S_TestSuccessful));
    EXPECT_EQ(script.done(), 3u) << "the list did not come back after the test window";
    EXPECT_TRUE(listAgain);

    // The selected chip's own program and power pins are in the programmer again.
    EXPECT_EQ(r.unit().State().algorithmCode, OwnAlgorithmCode(w));
    std::array<std::uint8_t, kPowerPinBlockSize> block{};
    const int length = w.pBasicComm()->BuildPowerPinBlock(0, block);
    EXPECT_EQ(r.unit().State().powerPinBlock, std::vector<std::uint8_t>(block.begin(), block.begin() + length));
    if (c.readDialog) {
      r.InsertBlankChip();
      r.Seat(c.pins);
      EXPECT_TRUE(ReadSucceeds(r));
    }
  }
}

// The logic-test window names its chip and itself in the window's language.
TEST(ChipTests, TheLogicTestWindowSpeaksTheWindowsLanguage) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    ReadDialogRig r;
    r.rig.english = english;
    TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
    InsertLogicChip(r, "74HC00");
    w.State().ChipRequest.TtlGridPosition = 0;
    std::string title, device;
    ModalScript script;
    script.Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnSelect")->click(); })
        .Then<TfrmTestWindow>([&](TfrmTestWindow& window) {
          title = window.windowTitle().toStdString();
          device = Named<QLabel>(window, "lblInfor")->text().toStdString();
          Named<QPushButton>(window, "BtnClose")->click();
        })
        .Then<TfrmSelectTTL>([](TfrmSelectTTL& list) { Named<QPushButton>(list, "BtnClose")->click(); });
    w.MenuItem("menuTTLCMOS")->trigger();
    EXPECT_EQ(script.done(), 3u);
    EXPECT_EQ(title, english ? "Test" : "测试");
    EXPECT_EQ(device, english ? "Device: 74HC00" : "测试器件: 74HC00");
    w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

// With the programmer unplugged, held by another program or gone with another one attached, the
// logic-chip list's choice and the EPROM detection say why, as the other windows say it, and not
// that a file could not be loaded or that the socket is empty; the link light turns red.
TEST(ChipTests, AProgrammerAwayIsSaidByTheLogicListAndTheEpromDetection) {
  using testing::Away;
  const struct {
    const char* what;
    // The link light's mark once the window has said why.
    std::function<int(TfrmMain&)> open;
  } windows[] = {
      {"logic list",
       [](TfrmMain& w) {
         // No test window opens: the list comes back at once.
         std::unique_ptr<testing::ModalAnswer> again;
         auto list = testing::ModalAnswer::For<TfrmSelectTTL>([&](TfrmSelectTTL& d) {
           again = testing::ModalAnswer::For<TfrmSelectTTL>(
               [](TfrmSelectTTL& d) { Named<QPushButton>(d, "BtnClose")->click(); });
           Named<QPushButton>(d, "BtnSelect")->click();
         });
         w.MenuItem("menuTTLCMOS")->trigger();
         EXPECT_EQ(list->answered(), 1);
         EXPECT_TRUE(again && again->answered() == 1);
         return w.Links().LinkMark();
       }},
      {"EPROM detection",
       [](TfrmMain& w) {
         // The light is read before Cancel selects the chip again.
         int mark = 0;
         auto detect = testing::ModalAnswer::For<TfrmDetectEPROM>([&](TfrmDetectEPROM& d) {
           EXPECT_TRUE(Named<QCheckBox>(d, "ckbAutoPins")->isChecked());
           Named<QPushButton>(d, "BtnDetect")->click();
           mark = w.Links().LinkMark();
           Named<QPushButton>(d, "BtnCancel")->click();
         });
         w.MenuItem("menuDetectEPROM")->trigger();
         EXPECT_EQ(detect->answered(), 1);
         return mark;
       }},
  };
  for (const auto& [what, open] : windows)
    for (const Away away : {Away::Unplugged, Away::Held, Away::Gone}) {
      SCOPED_TRACE(std::string(what) + ", way " + std::to_string(static_cast<int>(away)));
      ReadDialogRig r(ReadDialogRig::UnitsFor(away));
      TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
      ASSERT_EQ(w.Links().LinkMark(), 'O');
      r.GoAway(away);
      r.rig.prompt.asked.clear();
      EXPECT_EQ(open(w), 'E');
      ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
      EXPECT_EQ(r.rig.prompt.asked[0].text, away == Away::Held   ? ProgrammerInUseText("vaultdesk")
                                            : away == Away::Gone ? Txt(T_ProgrammerGone)
                                                                 : ErrorCodeText(w.Context(), ec::Communication));
    }
}

// A pin test the programmer refuses measured nothing: the detection says that the pin test failed,
// with its code's text, in the window's language, and not that the socket is empty; the link is
// fine.
TEST(ChipTests, TheEpromDetectionSaysARefusedPinTestByItsCode) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Chinese");
    ReadDialogRig r;
    r.rig.english = english;
    TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
    r.unit().ArmFaults([](sim::Faults& f) { f.override = {-1, sim::kStatusRefused, 5}; });
    r.rig.prompt.asked.clear();
    int mark = 0;
    auto detect = testing::ModalAnswer::For<TfrmDetectEPROM>([&](TfrmDetectEPROM& d) {
      Named<QPushButton>(d, "BtnDetect")->click();
      mark = w.Links().LinkMark();
      EXPECT_EQ(Named<QComboBox>(d, "cmbDevice")->count(), 0);
      Named<QPushButton>(d, "BtnCancel")->click();
    });
    w.MenuItem("menuDetectEPROM")->trigger();
    ASSERT_EQ(detect->answered(), 1);
    ASSERT_FALSE(r.rig.prompt.asked.empty());
    const std::string said = r.rig.prompt.asked[0].text;
    EXPECT_EQ(said, Txt(T_EpromPinTestFailed, {ErrorCodeText(w.Context(), ec::Refused)}));
    EXPECT_NE(said.find(english ? "pin test" : "管脚测试"), std::string::npos) << said;
    EXPECT_NE(said.find(ErrorCodeText(w.Context(), ec::Refused)), std::string::npos) << said;
    EXPECT_EQ(mark, 'O');
    w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
  }
}

// Every test-only chip of the catalogue: what its Test button and the chip menu's test entry open,
// and that it tests that chip: an SRAM's bus and space tests, a logic chip's own vectors.
TEST(ChipTests, EveryTestOnlyChipsTestRunsItsOwnTest) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  int chips = 0;
  for (const catalog::ChipSource& c : catalog::testing::DefaultCatalogChips()) {
    const std::string type = catalog::RecordValue(c, kChipTypeTag).value_or("");
    if (type != "SRAM" && type != "TTL/CMOS") continue;
    ++chips;
    ASSERT_EQ(w.SelectChip(c.maker, c.name), 1) << c.name;
    auto* button = Named<QToolButton>(w, "BtnTest");
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << c.name;
    ASSERT_TRUE(w.MenuItem("menuTest")->isVisible() && w.MenuItem("menuTest")->isEnabled()) << c.name;
    for (const bool fromMenu : {false, true}) {
      for (const bool good : {true, false}) {
        SCOPED_TRACE(c.name + (fromMenu ? ", menu" : ", button") + (good ? ", good chip" : ", faulty chip"));
        std::string opened, result;
        ModalScript script;
        if (type == "SRAM") {
          r.InsertBlankChip();
          r.Seat(w.pBasicInfo()->PinCount);
          if (!good) r.unit().UpdateState([](sim::UnitState& s) { s.socket.defects.stuckDataLine = 3; });
          script.Then<TfrmTestSRAM>([&](TfrmTestSRAM& d) {
            opened = "SRAM test";
            Named<QPushButton>(d, "BtnTest")->click();
            result = (Named<QLineEdit>(d, "edAdr")->text() + " " + Named<QLineEdit>(d, "edData")->text() + " " +
                      Named<QLineEdit>(d, "edSpace")->text())
                         .toStdString();
            Named<QPushButton>(d, "BtnCancel")->click();
          });
        } else {
          InsertLogicChip(r, c.name, !good);
          script.Then<TfrmTestWindow>([&](TfrmTestWindow& d) {
            opened = Named<QLabel>(d, "lblInfor")->text().toStdString();
            Named<QPushButton>(d, "BtnTest")->click();
            result = Named<QLabel>(d, "lblInfor")->text().toStdString();
            Named<QPushButton>(d, "BtnClose")->click();
          });
        }
        if (fromMenu)
          w.MenuItem("menuTest")->trigger();
        else
          button->click();
        ASSERT_EQ(script.done(), 1u) << "nothing of the expected kind opened";
        if (type == "SRAM") {
          EXPECT_EQ(opened, "SRAM test");
          EXPECT_EQ(result, good ? "Pass! Pass! Pass!" : "Pass! Failed! <D3> ");
        } else {
          EXPECT_EQ(opened, "测试器件: " + c.name);
          if (good)
            EXPECT_EQ(result, " OK! " + Msg(S_TestSuccessful));
          else
            EXPECT_TRUE(result.starts_with(" ERROR!" + Msg(S_TestSRAMEro))) << result;
        }
        EXPECT_EQ(r.unit().State().algorithmCode, OwnAlgorithmCode(w));
      }
    }
  }
  EXPECT_EQ(chips, 2);
}

}  // namespace
}  // namespace fb
