// The batch wizard opened by the main window's batch command on the simulated programmer: the
// page flow, the settings the last page reads, the list written on every way out, and a batch
// whose chips the socket gets and loses while the worker runs.

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <vector>

#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/common/ui/testing/key_walk.h"
#include "base/messages.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/controls/ui/pins_connected.h"
#include "fusebay/operations/guide_worker.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/frm_program_guide.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb {
namespace {

using testing::Named;
using testing::ProgramRig;
using testing::RunUntil;

struct GuideRig : ProgramRig {
  using ProgramRig::ProgramRig;
  bool WithGuide(const std::function<void(TfrmProgramGuide&)>& act) {
    auto answer = testing::ModalAnswer::For<TfrmProgramGuide>([&](TfrmProgramGuide& d) { act(d); });
    Named<QToolButton>(main(), "BtnBatch")->click();
    return answer->answered() == 1;
  }
};

QString M(MsgId id) { return QString::fromStdString(Msg(id)); }

TEST(ProgramGuide, PageFlowTitlesAndButtons) {
  GuideRig r;
  r.Start("ATMEL", "AT24C02", 8);
  struct Step {
    bool next;  // Next, else Prev
    int page;
    MsgId title;
  };
  struct Flow {
    bool manual;
    std::vector<Step> steps;
  } flows[] = {
      {false,
       {{true, 1, S_SetOperation}, {true, 3, S_OtherSetting}, {true, 4, S_BatchProgram},
        {false, 3, S_OtherSetting}, {false, 1, S_SetOperation}, {false, 0, S_SetProgramRange}}},
      {true, {{true, 2, S_SetOperation}, {true, 3, S_OtherSetting}, {false, 2, S_SetOperation}, {false, 0, S_SetProgramRange}}},
  };
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    EXPECT_EQ(d.windowTitle(), "批量编程");
    EXPECT_EQ(d.Page(), 0);
    EXPECT_EQ(Named<QLabel>(d, "lblTop")->text(), M(S_SetProgramRange));
    EXPECT_EQ(Named<QLabel>(d, "lblBottom")->text(), M(S_BP_First));
    EXPECT_TRUE(Named<QPushButton>(d, "BtnPrev")->isHidden());
    EXPECT_EQ(Named<QCheckBox>(d, "ckbCode")->text().toStdString(), r.main().pBasicInfo()->Zone[0].Name);
    EXPECT_EQ(Named<QLineEdit>(d, "edBgnAdr")->text(), "00000000");
    EXPECT_TRUE(d.Worker() && d.Worker()->Started());
    EXPECT_EQ(Named<TLineMemo>(d, "LineMemo")->Lines().At(0).text, Msg(S_PressBgnProgram));
    testing::SaveShot(d, "program-guide-page0");
    for (const Flow& f : flows) {
      Named<QCheckBox>(d, "ckbManual")->setChecked(f.manual);
      for (const Step& s : f.steps) {
        (s.next ? Named<QPushButton>(d, "BtnNext") : Named<QPushButton>(d, "BtnPrev"))->click();
        EXPECT_EQ(d.Page(), s.page);
        EXPECT_EQ(Named<QLabel>(d, "lblTop")->text(), M(s.title)) << s.page;
        EXPECT_EQ(Named<QPushButton>(d, "BtnPrev")->isHidden(), s.page == 0);
        EXPECT_EQ(Named<TPinsConnected>(d, "PinsConnected")->isHidden(), s.page != 4);
        EXPECT_EQ(Named<QLabel>(d, "imgLeft")->isHidden(), s.page == 4);
        EXPECT_EQ(Named<QPushButton>(d, "BtnNext")->text(), s.page == 4 ? M(S_ButtonBgn) : M(S_ButtonNext));
      }
    }
    // Ticking the manual box on the automatic page goes to the manual page.
    Named<QCheckBox>(d, "ckbManual")->setChecked(false);
    Named<QPushButton>(d, "BtnNext")->click();
    Named<QCheckBox>(d, "ckbManual")->click();
    EXPECT_EQ(d.Page(), 2);
    EXPECT_FALSE(Named<QCheckBox>(d, "ckbAuto")->isChecked());
    Named<QCheckBox>(d, "ckbAuto")->click();
    EXPECT_EQ(d.Page(), 1);
    EXPECT_FALSE(Named<QCheckBox>(d, "ckbManual")->isChecked());
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

TEST(ProgramGuide, TheLastPageReadsTheSettingsAndRefusesCountsBeyond32Bits) {
  GuideRig r;
  r.Start("ATMEL", "AT24C02", 8);
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    Named<QPushButton>(d, "BtnNext")->click();
    Named<QPushButton>(d, "BtnNext")->click();
    ASSERT_EQ(d.Page(), 3);
    EXPECT_TRUE(Named<QLineEdit>(d, "edWillProgrammed")->font().italic());
    EXPECT_EQ(Named<QLineEdit>(d, "edWillProgrammed")->text(), M(S_Unlimited));
    Named<QLineEdit>(d, "edWillProgrammed")->setText("10");
    Named<QLineEdit>(d, "edMaxFailedTimes")->setText("  ");
    Named<QLineEdit>(d, "edProgrammed")->setText("8");
    Named<QLineEdit>(d, "edPushInOKLimited")->setText("5");
    Named<QComboBox>(d, "cmbBrisk")->setCurrentIndex(3);
    testing::SaveShot(d, "program-guide-page3");
    Named<QPushButton>(d, "BtnNext")->click();
    ASSERT_EQ(d.Page(), 4);
    const GuideSettings& s = d.Machine()->Settings();
    EXPECT_EQ(s.expected, 10u);
    EXPECT_EQ(s.maxFailed, 0u);
    EXPECT_EQ(s.programmedBefore, 8u);
    EXPECT_EQ(s.pushInLimitS, 5);
    EXPECT_EQ(s.pushOutLimitS, -1);
    EXPECT_EQ(d.Machine()->TurnWaitMs(), CGuideRun::kSliceMs) << "idle";
    EXPECT_EQ(s.sensitivity, 3);
    EXPECT_EQ(Named<QLabel>(d, "lblProgress")->text(), M(S_Progress) + "80.0%");
    EXPECT_EQ(Named<QLabel>(d, "lblProgrammed")->text(), M(S_Programmed) + "8");
    // Back and forward again reads every setting anew.
    Named<QPushButton>(d, "BtnPrev")->click();
    Named<QLineEdit>(d, "edProgrammed")->setText("4294967296");
    const std::size_t asked = r.rig.prompt.asked.size();
    Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(d.Page(), 3) << "a count beyond 32 bits stays on the settings page";
    EXPECT_EQ(r.rig.prompt.asked.size(), asked + 1);
    Named<QLineEdit>(d, "edProgrammed")->setText("9");
    Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(d.Machine()->Settings().programmedBefore, 9u);
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

// The "no limit" the wizard remembered in Chinese reads as no limit after a switch to English
// (shown in English), and a number that is refused is told by its edit's name.
TEST(ProgramGuide, NoLimitInEitherLanguageAndTheRefusedEditNamed) {
  GuideRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  auto toSettings = [](TfrmProgramGuide& d) {
    Named<QPushButton>(d, "BtnNext")->click();
    Named<QPushButton>(d, "BtnNext")->click();
    ASSERT_EQ(d.Page(), 3);
  };
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    ASSERT_NO_FATAL_FAILURE(toSettings(d));
    Named<QPushButton>(d, "BtnClose")->click();
  }));
  w.MenuItem("enVersion")->trigger();
  r.rig.prompt.asked.clear();
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    ASSERT_NO_FATAL_FAILURE(toSettings(d));
    for (const char* name : {"edWillProgrammed", "edMaxFailedTimes", "edPushInOKLimited", "edPushOutLimited"}) {
      EXPECT_EQ(Named<QLineEdit>(d, name)->text(), M(S_Unlimited)) << name;
      EXPECT_TRUE(Named<QLineEdit>(d, name)->font().italic()) << name;
    }
    Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(d.Page(), 4);
    EXPECT_TRUE(r.rig.prompt.asked.empty());
    EXPECT_EQ(d.Machine()->Settings().expected, 0u);
    EXPECT_EQ(d.Machine()->Settings().pushOutLimitS, -1);

    Named<QPushButton>(d, "BtnPrev")->click();
    Named<QLineEdit>(d, "edPushOutLimited")->setText("4294967296");
    Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(d.Page(), 3);
    ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
    EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_GuideCountTooLarge, {"Within … seconds, remove the chip"}));
    Named<QPushButton>(d, "BtnClose")->click();
  }));
  w.MenuItem("cnsVersion")->trigger();
}

// Every way out of the wizard (Exit, the close box, Escape) leaves the list its ticks show for
// later runs, and the wizard opened again shows those ticks.
TEST(ProgramGuide, EveryWayOutWritesTheComposedListForLaterRuns) {
  GuideRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  const struct {
    const char* name;
    std::function<void(TfrmProgramGuide&)> leave;
  } exits[] = {{"Exit", [](TfrmProgramGuide& d) { Named<QPushButton>(d, "BtnClose")->click(); }},
               {"the close box", [](TfrmProgramGuide& d) { d.close(); }},
               {"Escape", [](TfrmProgramGuide& d) { QTest::keyClick(&d, Qt::Key_Escape); }}};
  bool verify = false;
  for (const auto& e : exits) {
    SCOPED_TRACE(e.name);
    w.State().OperationList = EmptyOperationList();
    // Verify ticked and unticked in turn, so that each exit changes the list.
    verify = !verify;
    ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
      Named<QPushButton>(d, "BtnNext")->click();
      for (const char* name : {"ckbEraseFir", "ckbBlankFir", "ckbVerifyAft", "ckbUnProtect", "ckbProtect", "ckbID"})
        Named<QCheckBox>(d, name)->setChecked(false);
      Named<QCheckBox>(d, "ckbVerifyAft")->setChecked(verify);
      e.leave(d);
      EXPECT_FALSE(d.isVisible());
    }));
    const OperationCodes expected = ComposeAutoList({.program = true, .verify = verify}, w.State().ChipOptions.EraseBeforeID);
    EXPECT_EQ(w.State().OperationList, expected);
    EXPECT_EQ(w.State().BatchOperationList, expected);
    ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
      EXPECT_EQ(Named<QCheckBox>(d, "ckbVerifyAft")->isChecked(), verify) << "the ticks shown again";
      Named<QPushButton>(d, "BtnClose")->click();
    }));
    EXPECT_EQ(w.State().OperationList, expected);
  }
  const tgFormOption& record = w.FormOptions()[foProgramGuide];
  EXPECT_GE(record.Find(ControlKind::CheckBox, "ckbVerifyAft"), 0) << "the wizard's states are remembered";
}

// Chips swapped while the worker runs: each programmed once, then Stop; the batch page shot.
TEST(ProgramGuide, ABatchProgramsEachChipPutIn) {
  GuideRig r;
  r.Start("ATMEL", "AT24C02", 8);
  const testing::Bytes data = r.FillBuffer(5);
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
    ASSERT_EQ(d.Page(), 4);
    Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(Named<QPushButton>(d, "BtnNext")->text(), M(S_ButtonEnd));
    // Stop and Exit each answer their own Alt key.
    const std::vector<std::string> shared = testing::SharedMnemonics(d);
    EXPECT_TRUE(shared.empty()) << shared.front();
    EXPECT_FALSE(Named<QPushButton>(d, "BtnPrev")->isEnabled());
    CGuideRun& m = *d.Machine();
    ASSERT_TRUE(RunUntil([&] { return m.Succeeded() == 1 && m.WaitingForRemoval; }));
    EXPECT_EQ(r.SocketZone(0, data.size()), data);
    testing::SaveShot(d, "program-guide-page4-batch");
    r.RemoveChip();
    ASSERT_TRUE(RunUntil([&] { return !m.WaitingForRemoval; }));
    r.InsertBlankChip();
    ASSERT_TRUE(RunUntil([&] { return m.Succeeded() == 2; }));
    EXPECT_EQ(Named<QLabel>(d, "lblProgrammed")->text(), M(S_Programmed) + "2");
    Named<QPushButton>(d, "BtnNext")->click();
    EXPECT_EQ(Named<QPushButton>(d, "BtnNext")->text(), M(S_ButtonBgn));
    EXPECT_TRUE(Named<QPushButton>(d, "BtnPrev")->isEnabled());
    EXPECT_EQ(Named<TLineMemo>(d, "LineMemo")->Lines().At(Named<TLineMemo>(d, "LineMemo")->Lines().Count() - 2).text, Msg(S_ExitBatch));
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

// The socket picture's states, pin by pin.
std::vector<int> PinStates(const TPinsConnected& picture) {
  std::vector<int> states;
  for (int pin = 0; pin < picture.Count(); ++pin) states.push_back(picture.State(pin));
  return states;
}

// Start with the programmer gone (unplugged, held by another program, gone beside another one):
// no pin reading comes back, the batch ends with why, and the socket picture keeps what it showed:
// nothing measured when no reading was ever taken, then, once the programmer is back and has read
// the empty socket, that reading; never a socket of open pins or of good contacts.
TEST(ProgramGuide, StartWithTheProgrammerGoneLeavesThePinPictureAsItWas) {
  for (const testing::Away away : {testing::Away::Unplugged, testing::Away::Held, testing::Away::Gone}) {
    SCOPED_TRACE(static_cast<int>(away));
    GuideRig r(ProgramRig::UnitsFor(away));
    r.Start("ATMEL", "AT24C02", 8);
    r.RemoveChip();
    ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
      for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
      CGuideRun& m = *d.Machine();
      const TPinsConnected& picture = *Named<TPinsConnected>(d, "PinsConnected");
      // Start with the programmer gone: the batch ends, and the picture is as it was.
      auto startWhileGone = [&](const std::vector<int>& before) {
        r.GoAway(away);
        Named<QPushButton>(d, "BtnNext")->click();
        ASSERT_TRUE(RunUntil([&] { return !m.Running(); })) << "the batch ended";
        EXPECT_EQ(PinStates(picture), before);
      };
      const std::vector<int> unmeasured = PinStates(picture);
      ASSERT_EQ(std::count(unmeasured.begin(), unmeasured.end(), static_cast<int>(efsOpen)), 0);
      startWhileGone(unmeasured);

      // Back: Start again in the same window.
      if (away == testing::Away::Held) {
        r.holder->Destroy();
        r.holder.reset();
      } else {
        r.unit().Replug();
      }
      Named<QPushButton>(d, "BtnNext")->click();  // Start
      ASSERT_TRUE(RunUntil([&] { return m.OtherReadings >= 1; })) << "a reading of the empty socket";
      Named<QPushButton>(d, "BtnNext")->click();  // Stop
      const std::vector<int> empty = PinStates(picture);
      ASSERT_NE(std::count(empty.begin(), empty.end(), static_cast<int>(efsOpen)), 0);
      startWhileGone(empty);
      Named<QPushButton>(d, "BtnClose")->click();
    }));
  }
}

// The HCS301's serial-number box in the wizard starts the counter as the program dialog's does:
// each chip of the batch gets the next number, not the form's bytes.
TEST(ProgramGuide, AnHcs301BatchGivesEachChipTheNextSerialNumber) {
  GuideRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  hcs.Hcs301On = false;
  testing::Bytes words(24);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 24, words.data(), false));
  auto serial = [](const testing::Bytes& zone) { return testing::Bytes(zone.begin() + 12, zone.begin() + 16); };
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    auto* inc = Named<QCheckBox>(d, "ckbINC");
    inc->setChecked(false);
    QTimer::singleShot(0, [] {
      QWidget* settings = QApplication::activeModalWidget();
      ASSERT_NE(settings, nullptr);
      ASSERT_EQ(settings->objectName(), "frmHCS301");
      Named<QLineEdit>(*settings, "Edit2")->setText("2");
      Named<QLineEdit>(*settings, "Edit3")->setText("1234");
      Named<QLineEdit>(*settings, "Edit4")->setText("1");
      Named<QRadioButton>(*settings, "RadioButton1")->click();  // hexadecimal
      Named<QCheckBox>(*settings, "CheckBox1")->setChecked(false);  // highest byte first
      Named<QPushButton>(*settings, "Button1")->click();
    });
    inc->click();
    EXPECT_TRUE(hcs.Hcs301On);
    EXPECT_EQ(serial(r.BufferZone(3)), (testing::Bytes{0x00, 0x00, 0x12, 0x34})) << "placed at once";
    Named<QPushButton>(d, "BtnNext")->click();
    Named<QCheckBox>(d, "ckbVerifyAft")->setChecked(false);
    for (int i = 0; i < 3; ++i) Named<QPushButton>(d, "BtnNext")->click();
    CGuideRun& m = *d.Machine();
    ASSERT_TRUE(RunUntil([&] { return m.Succeeded() == 1 && m.WaitingForRemoval; }));
    testing::Bytes first = words;
    for (std::size_t i = 0; i < 4; ++i) first[12 + i] = testing::Bytes{0x00, 0x00, 0x12, 0x34}[i];
    EXPECT_EQ(r.SocketZone(3, 24), first);
    r.RemoveChip();
    ASSERT_TRUE(RunUntil([&] { return !m.WaitingForRemoval; }));
    r.InsertBlankChip();
    ASSERT_TRUE(RunUntil([&] { return m.Succeeded() == 2; }));
    EXPECT_EQ(serial(r.SocketZone(3, 24)), (testing::Bytes{0x00, 0x00, 0x12, 0x35}));
    EXPECT_EQ(hcs.Hcs301Data, 0x1236) << "the counter stands at the next chip's number";
    Named<QPushButton>(d, "BtnNext")->click();
    inc->click();  // unticked: the counter stops
    EXPECT_FALSE(hcs.Hcs301On);
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

// A PLD chip's batch runs the PLD engine: each chip's rows are the fuse-map editor's columns.
TEST(ProgramGuide, APldBatchRunsThePldEngine) {
  GuideRig r;
  TfrmMain& w = r.Start("LATTICE", "GAL22V10", 24);
  CFuseMap& fuses = Named<TBinEdit>(w, "BinEdit1")->Map();
  std::vector<std::uint8_t> pattern(static_cast<std::size_t>(fuses.Size()));
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>((i * 7 / 3) & 1);
  ASSERT_TRUE(fuses.SetBinData(0, fuses.Size(), pattern.data(), false));
  ASSERT_TRUE(r.WithGuide([&](TfrmProgramGuide& d) {
    for (int i = 0; i < 4; ++i) Named<QPushButton>(d, "BtnNext")->click();
    ASSERT_NE(d.Machine(), nullptr) << "the PLD engine was there";
    CGuideRun& m = *d.Machine();
    ASSERT_TRUE(RunUntil([&] { return m.Succeeded() == 1 && m.WaitingForRemoval; }));
    std::vector<std::uint8_t> column(132);
    ASSERT_TRUE(fuses.GetBinColData(2, 0, 132, column.data()));
    EXPECT_EQ(r.SocketZone(0, 3 * 132), [&] {
      std::vector<std::uint8_t> rows(3 * 132);
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 132; ++k) rows[static_cast<std::size_t>(c * 132 + k)] = pattern[static_cast<std::size_t>(k * 44 + c)];
      return rows;
    }());
    Named<QPushButton>(d, "BtnNext")->click();
    Named<QPushButton>(d, "BtnClose")->click();
  }));
}

}  // namespace
}  // namespace fb
