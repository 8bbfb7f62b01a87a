// The chip-test dialogs on the simulated programmer, offscreen, with their screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "fusebay/chiptools/chip_test_kind.h"
#include "fusebay/chiptools/ui/frm_detect_eprom.h"
#include "fusebay/chiptools/ui/frm_select_ttl.h"
#include "fusebay/chiptools/ui/frm_test_sram.h"
#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/tests/chip_rig.h"
#include "tools/catalog_compiler/tests/default_sources.h"

namespace fb {
namespace {

using testing::ChipRig;
using testing::ModalScript;
using testing::Named;

// Drives the EPROM detection, SRAM test and logic test dialogs against a simulated programmer,
// pressing their real buttons and reading back widgets, recorded link traffic and the simulated
// unit's state. The fixture's rig is shared by a test and its dialog: the dialog works through
// pointers into it, and the test changes socket defects or faults behind the dialog's back. What
// must happen in the middle of an SRAM run is done from the context's pump callback, which counts
// sent frames to pick its moment. Dialog timers are manual, so a timer goes off when a test fires
// it. Screenshots are a by-product that depends on an environment variable.
std::vector<std::string> Lines(const THintBar& bar) {
  std::vector<std::string> out;
  const StatusLineModel& h = bar.History();
  for (std::size_t i = 0; i < h.Count(); ++i) out.push_back(h.At(i).text);
  return out;
}

// Events are processed first so that pending layout and paint work is in the picture. Without
// FB_TEST_OUTPUT nothing is written, so a plain run leaves no files; with it the PNG goes to a
// chiptools folder made on demand.
void Screenshot(QWidget& w, const QString& name) {
  QApplication::processEvents();
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString dir = QString::fromLocal8Bit(root) + "/chiptools";
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

// Holds one rig per test. Dialogs are locals of the test bodies, so they are gone before the rig
// their host points into.
class ChipTestDialogs : public ::testing::Test {
 protected:
  // Manual timers are a static switch, shared by the whole process, which is why TearDown puts it
  // back. The chip request is set to AT24C02, a chip no test here seats, so a restored request can
  // be told apart from a detected chip.
  void SetUp() override {
    DialogTimer::SetManual(true);
    rig.Open();
    rig.app.state.ChipRequest = {"ATMEL", "AT24C02", 0};
  }
  void TearDown() override { DialogTimer::SetManual(false); }
  // Hands out addresses of rig members, not copies: what a test changes in the rig later is what
  // the dialog's host points to.
  ChipTestHost Host() { return {&rig.app.ctx, &rig.info, &rig.comm}; }
  void Seat(const std::string& chip, const std::string& maker) {
    rig.LoadChip(chip, maker);
    rig.InsertBlankChip();
    // No pin test: the socket is taken as seated.
    rig.app.state.ModelFlags.CanBatch = false;
  }

  ChipRig rig;
};

// Covers both ways out of the detection dialog, Select and a plain close, by what the host was
// asked to select. The two scopes matter: the counts are read after the dialog is destroyed, so a
// selection made by its destructor would show up too.
TEST_F(ChipTestDialogs, EpromDetectionFindsAndSelectsTheChip) {
  Seat("AT27C010", "ATMEL");
  {
    TfrmDetectEPROM dlg(Host());
    // A model without the pin test offers only the chosen count.
    EXPECT_FALSE(Named<QCheckBox>(dlg, "ckbAutoPins")->isEnabled());
    EXPECT_FALSE(Named<QCheckBox>(dlg, "ckbAutoPins")->isChecked());
    ASSERT_EQ(Named<QComboBox>(dlg, "cmbPins")->count(), 3);
    EXPECT_EQ(Named<QComboBox>(dlg, "cmbPins")->itemText(0), "24");
    // AT27C010 is found under 32 pins; the next test seats the same chip, asks for 28 and finds
    // nothing.
    Named<QComboBox>(dlg, "cmbPins")->setCurrentText("32");
    dlg.show();
    Named<QPushButton>(dlg, "BtnDetect")->click();
    ASSERT_EQ(Named<QComboBox>(dlg, "cmbDevice")->count(), 1);
    EXPECT_EQ(Named<QComboBox>(dlg, "cmbDevice")->currentText(), "ATMEL AT27C010");
    EXPECT_TRUE(Named<QPushButton>(dlg, "BtnSelect")->isEnabled());
    // isHidden tells whether the bar itself was hidden, where isVisible would also depend on the
    // dialog being shown.
    EXPECT_TRUE(Named<TProBar>(dlg, "ProgressBar")->isHidden());
    EXPECT_FALSE(rig.unit().State().chipPowered);
    Screenshot(dlg, "detect_eprom");
    Named<QPushButton>(dlg, "BtnSelect")->click();
  }
  // Exactly one entry: choosing a chip must not be followed by the restore that any other close
  // makes. The assert also guards the index on the next line.
  ASSERT_EQ(rig.app.host.selections.size(), 1u);
  EXPECT_EQ(rig.app.host.selections[0], std::make_pair(std::string("ATMEL"), std::string("AT27C010")));
  // The request still names the old chip, since the choice went to the host, which here just
  // records it.
  EXPECT_EQ(rig.app.state.ChipRequest.ChipName, "AT24C02");

  // Any other close brings the requested chip back, once.
  {
    TfrmDetectEPROM dlg(Host());
    dlg.show();
    dlg.close();
  }
  // One entry more than before, although the dialog was both closed and destroyed: the restore
  // must not run twice.
  ASSERT_EQ(rig.app.host.selections.size(), 2u);
  EXPECT_EQ(rig.app.host.selections[1], std::make_pair(std::string("ATMEL"), std::string("AT24C02")));
}

// The seated chip needs 32 pins, so a search under 28 comes up empty and must end in a prompt with
// an unselectable list, not in silence.
TEST_F(ChipTestDialogs, EpromDetectionWithoutAMatchSaysSo) {
  Seat("AT27C010", "ATMEL");
  TfrmDetectEPROM dlg(Host());
  Named<QComboBox>(dlg, "cmbPins")->setCurrentText("28");
  Named<QPushButton>(dlg, "BtnDetect")->click();
  EXPECT_EQ(Named<QComboBox>(dlg, "cmbDevice")->count(), 0);
  ASSERT_FALSE(rig.app.prompt.asked.empty());
  EXPECT_EQ(rig.app.prompt.asked.back().text, Msg(S_NOMATCHCHIP));
  EXPECT_FALSE(Named<QPushButton>(dlg, "BtnSelect")->isEnabled());
}

// A detection that finds nothing, or cannot reach the programmer, leaves no chip of the one before
// to be selected.
TEST_F(ChipTestDialogs, EpromDetectionThatFindsNothingClearsTheLastFind) {
  Seat("AT27C010", "ATMEL");
  TfrmDetectEPROM dlg(Host());
  dlg.show();
  auto* pins = Named<QComboBox>(dlg, "cmbPins");
  auto* found = Named<QComboBox>(dlg, "cmbDevice");
  auto* select = Named<QPushButton>(dlg, "BtnSelect");
  // The order counts: the second round pulls the programmer and nothing plugs it in again, so the
  // round that needs a working link afterwards has to come first.
  for (bool pulled : {false, true}) {
    SCOPED_TRACE(pulled ? "programmer pulled" : "no match");
    // Set again in each round, because the first one leaves the box on 28. The successful find
    // below is what the failing one then has to clear.
    pins->setCurrentText("32");
    Named<QPushButton>(dlg, "BtnDetect")->click();
    ASSERT_EQ(found->count(), 1);
    ASSERT_TRUE(select->isEnabled());
    if (pulled)
      rig.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 1; });
    else
      pins->setCurrentText("28");
    Named<QPushButton>(dlg, "BtnDetect")->click();
    EXPECT_EQ(found->count(), 0);
    EXPECT_FALSE(select->isEnabled());
  }
}

TEST_F(ChipTestDialogs, SramDialogShowsTheFaultyLine) {
  Seat("HM62256", "HITACHI");
  rig.unit().UpdateState([](sim::UnitState& s) { s.socket.defects.stuckDataLine = 5; });
  TfrmTestSRAM dlg(Host());
  dlg.show();
  EXPECT_EQ(Named<QLineEdit>(dlg, "edBgnAdr")->text(), "00000000");
  // The range defaults to the whole chip: 32 KB is 0x8000 bytes, so the last address is 0x7FFF.
  EXPECT_EQ(Named<QLineEdit>(dlg, "edEndAdr")->text(), "00007FFF");
  EXPECT_TRUE(Named<QRadioButton>(dlg, "rdbMore")->isChecked());
  Named<QPushButton>(dlg, "BtnTest")->click();
  EXPECT_EQ(Named<QLineEdit>(dlg, "edData")->text(), "Failed! <D5>");
  EXPECT_EQ(Named<QLineEdit>(dlg, "edAdr")->text(), "Pass!");
  // A failed test leaves the timer running. It is manual here, so it stays active until Fire
  // below, and that single firing ends it.
  EXPECT_TRUE(dlg.EroTimer.Active());
  EXPECT_EQ(dlg.EroTimer.Interval(), 400);
  Screenshot(dlg, "test_sram");
  dlg.EroTimer.Fire();
  EXPECT_FALSE(dlg.EroTimer.Active());
}

TEST_F(ChipTestDialogs, SramAddressFieldsTakeHexDigitsOnly) {
  Seat("HM62256", "HITACHI");
  TfrmTestSRAM dlg(Host());
  dlg.show();
  Named<QLineEdit>(dlg, "edBgnAdr")->clear();
  // Sent as key presses because the filter works on typing; setText would go round it. The g is
  // dropped, leaving 3, and af arrives as upper case, giving 3AF.
  QTest::keyClicks(Named<QLineEdit>(dlg, "edBgnAdr"), "3g");
  EXPECT_EQ(Named<QLineEdit>(dlg, "edBgnAdr")->text(), "3");
  QTest::keyClicks(Named<QLineEdit>(dlg, "edBgnAdr"), "af");
  EXPECT_EQ(Named<QLineEdit>(dlg, "edBgnAdr")->text(), "3AF");
}

// Cancels from inside the run. The pump is called while the test works, and at the third 0x2C
// frame it presses Cancel; the count must still be three at the end, so nothing more was sent
// after the cancel.
TEST_F(ChipTestDialogs, CancelInADeepTestKeepsTheDialogAndSoundsNothing) {
  Seat("HM62256", "HITACHI");
  TfrmTestSRAM dlg(Host());
  dlg.show();
  rig.app.ctx.pump = [&] {
    if (rig.link.CountFrames(0x2C) == 3) Named<QPushButton>(dlg, "BtnCancel")->click();
  };
  // Empties the recorded traffic so that the frame count the pump compares with starts at this
  // test.
  rig.link.Clear();
  Named<QPushButton>(dlg, "BtnTest")->click();
  EXPECT_EQ(rig.link.CountFrames(0x2C), 3);
  // A cancelled run has no verdict: the field stays empty, neither passed nor failed, and the
  // error timer is not started.
  EXPECT_EQ(Named<QLineEdit>(dlg, "edSpace")->text(), "");
  EXPECT_FALSE(dlg.EroTimer.Active());
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(Named<QPushButton>(dlg, "BtnTest")->isEnabled());
}

// Space starts the test from its button; a second Space while the test runs reaches no button: the
// focus does not pass from the disabled Test button to Cancel.
TEST_F(ChipTestDialogs, SpaceDuringASramTestDoesNotCancelIt) {
  Seat("HM62256", "HITACHI");
  TfrmTestSRAM dlg(Host());
  dlg.show();
  dlg.activateWindow();
  // Focus is meaningful once the window is active, so the test stops here if it does not become
  // so.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  auto* test = Named<QPushButton>(dlg, "BtnTest");
  test->setFocus();
  // Makes the pump act once, since it can be called again while the count is still 1, and proves
  // afterwards that the second Space was really sent.
  bool pressed = false;
  rig.app.ctx.pump = [&] {
    if (pressed || rig.link.CountFrames(0x2C) != 1) return;
    pressed = true;
    QWidget* focused = dlg.focusWidget();
    EXPECT_FALSE(focused && focused->objectName() == "BtnCancel");
    // The key goes where a user's would: to the focused widget, or to the dialog itself if nothing
    // has the focus.
    QTest::keyClick(focused ? focused : &dlg, Qt::Key_Space);
  };
  rig.link.Clear();
  QTest::keyClick(test, Qt::Key_Space);
  EXPECT_TRUE(pressed);
  // A pass in the last field shows the run went through to its end in spite of the key.
  EXPECT_EQ(Named<QLineEdit>(dlg, "edSpace")->text(), "Pass!");
  EXPECT_EQ(dlg.focusWidget(), test) << "back on Test after the run";
}

// Closing is put off, not refused: Escape and close() both leave the dialog up while the test is
// on the stack, then the run stops at two frames and the dialog goes away by itself.
TEST_F(ChipTestDialogs, CloseDuringASramTestStopsItAndClosesAfter) {
  Seat("HM62256", "HITACHI");
  TfrmTestSRAM dlg(Host());
  dlg.show();
  rig.app.ctx.pump = [&] {
    if (rig.link.CountFrames(0x2C) != 2) return;
    QTest::keyClick(&dlg, Qt::Key_Escape);  // waits for the test
    EXPECT_TRUE(dlg.isVisible());
    dlg.close();
    EXPECT_TRUE(dlg.isVisible()) << "closed under the running test";
  };
  rig.link.Clear();
  Named<QPushButton>(dlg, "BtnTest")->click();
  EXPECT_EQ(rig.link.CountFrames(0x2C), 2);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.Running());
}

// Another chip selected: Select puts the test program in, the test window runs the gate, closing
// it shows the list again, and closing the list brings the chip's own program and pins back.
TEST_F(ChipTestDialogs, LogicTestListComesBackAfterEachTestAndTheChipGetsItsOwnProgramBack) {
  // Loads the selected chip's program and keeps its code and power pin block, the two things that
  // must be back in the unit once the list is closed.
  rig.LoadChip("AT27C010", "ATMEL");
  ASSERT_EQ(rig.comm.LoadAlgorithm(true, true, true, std::string()), ec::Ok);
  const std::vector<std::uint8_t> ownCode = rig.unit().State().algorithmCode;
  std::array<std::uint8_t, kPowerPinBlockSize> own{};
  const int ownLength = rig.comm.BuildPowerPinBlock(0, own);
  rig.unit().UpdateState([](sim::UnitState& s) {
    s.socket = {};
    s.socket.inserted = true;
    s.socket.family = "logic";
    s.socket.name = "74HC00";
    s.socket.defects.deadGate = 3;
  });
  rig.app.state.ChipRequest.TtlGridPosition = 0;

  std::string passed, failed;
  // RunLogicTestList blocks in modal windows, so the steps are queued beforehand and meet the
  // windows in this order. Each step ends by pressing a button that leaves its window; otherwise
  // the call would not come back.
  ModalScript script;
  script
      .Then<TfrmSelectTTL>([&](TfrmSelectTTL& list) {
        auto* grid = Named<QTableWidget>(list, "GridChipType");
        EXPECT_EQ(grid->item(0, 0)->text(), "74HC00");
        EXPECT_EQ(grid->item(3, 0)->text(), "CD4049");
        EXPECT_EQ(grid->columnCount(), 2);
        EXPECT_FALSE(list.GridChipTypeSelectCell(1, 0));
        Screenshot(list, "select_ttl");
        Named<QPushButton>(list, "BtnSelect")->click();
      })
      .Then<TfrmTestWindow>([&](TfrmTestWindow& window) {
        Named<QPushButton>(window, "BtnTest")->click();
        failed = Named<QLabel>(window, "lblInfor")->text().toStdString();
        Screenshot(window, "test_window");
        // The first press ran with a dead gate; clearing the defects lets the second press in the
        // same window pass, so an old failure must not stick.
        rig.unit().UpdateState([](sim::UnitState& s) { s.socket.defects = {}; });
        Named<QPushButton>(window, "BtnTest")->click();
        passed = Named<QLabel>(window, "lblInfor")->text().toStdString();
        Named<QPushButton>(window, "BtnClose")->click();
      })
      .Then<TfrmSelectTTL>([&](TfrmSelectTTL& list) {
        EXPECT_TRUE(list.isVisible());
        // Cleared just before the last close, so the command count at the end covers what leaving
        // the list sends and not the traffic of the tests.
        rig.link.Clear();
        Named<QPushButton>(list, "BtnClose")->click();
      });
  RunLogicTestList(Host(), nullptr);
  // Three steps done proves the list came back after the test window; without it a skipped step
  // would take its expectations with it unnoticed.
  EXPECT_EQ(script.done(), 3u);
  // The pattern has a character for each of the 14 pins: 1 on the NAND inputs, L on the outputs, G
  // on pin 7 and V on pin 14.
  EXPECT_EQ(failed, " ERROR!" + Msg(S_TestSRAMEro) + " \n\rV02   11L11LGL11L11V");
  EXPECT_EQ(passed, " OK! " + Msg(S_TestSuccessful));
  EXPECT_EQ(rig.unit().State().algorithmCode, ownCode);
  // The block buffer has a fixed size, so the comparison stops at the length that was built.
  EXPECT_EQ(rig.unit().State().powerPinBlock, std::vector<std::uint8_t>(own.begin(), own.begin() + ownLength));
  EXPECT_EQ(rig.link.CountCommands(0x26), 1);
}

// The SRAM test runs only on a chip with an SRAM zone: for any other chip of the catalogue the
// dialog says why and sends nothing, whatever is pressed.
TEST_F(ChipTestDialogs, TheSramTestRefusesEveryChipWithoutAnSramZone) {
  int tested = 0;
  for (const catalog::ChipSource& c : catalog::testing::DefaultCatalogChips("B3K")) {
    SCOPED_TRACE(c.name);
    rig.LoadChip(c.name, c.maker);
    const bool sram = ChipTestOf(rig.info) == ChipTestKind::Sram;
    EXPECT_EQ(sram, catalog::RecordValue(c, 18) == "SRAM");
    tested += sram;
    TfrmTestSRAM dlg(Host());
    dlg.show();
    auto* test = Named<QPushButton>(dlg, "BtnTest");
    EXPECT_EQ(test->isEnabled(), sram);
    // The rest of the body is about the refusal, so the SRAM chip leaves here.
    if (sram) continue;
    const std::vector<std::string> lines = Lines(*Named<THintBar>(dlg, "HintBar1"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], CategoryLine(kCategoryError, " " + Txt(T_SramTestNoMemory)));
    rig.link.Clear();
    // Return goes to the address field, so it checks a way in that the disabled button alone does
    // not close.
    QTest::keyClick(Named<QLineEdit>(dlg, "edEndAdr"), Qt::Key_Return);
    EXPECT_TRUE(rig.link.transfers.empty());
    EXPECT_EQ(Named<QLineEdit>(dlg, "edSpace")->text(), "");
  }
  // Keeps the loop from passing on a catalogue with no SRAM at all. Adding an SRAM chip to the
  // default catalogue means raising this number.
  EXPECT_EQ(tested, 1);
}

// A logic chip is loaded, so the SRAM dialog is measured in its refused state, with no chip seated
// for any of the three.
TEST_F(ChipTestDialogs, WideCaptionsFit) {
  rig.LoadChip("74HC00", "NXP");
  TfrmDetectEPROM detect(Host());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(detect, "detect-eprom-wide"));
  TfrmTestSRAM sram(Host());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(sram, "test-sram-wide"));
  TfrmSelectTTL list(Host());
  EXPECT_TRUE(testing::CaptionsFitWhenWide(list, "select-ttl-wide"));
}

}  // namespace
}  // namespace fb
