// The program dialog on the simulated programmer, opened by the main window's program command:
// a chip programmed and verified from the buffer, the failures with their red line and the
// failed light, the run guard, the remembered boxes, the operation list line and the controls.

#include <QAction>
#include <QApplication>
#include <QRadioButton>
#include <QFontMetrics>
#include <QKeySequence>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "base/messages.h"
#include "base/testing/own_program_folder.h"
#include "base/testing/test_folder.h"
#include "fusebay/controls/ui/sound_picture.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/chip_load_rules.h"
#include "fusebay/mainwindow/config_words.h"
#include "fusebay/mainwindow/ui/config_words_ui.h"
#include "fusebay/mainwindow/ui/features/config_words.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/operations/ui/frm_program_pld.h"
#include "fusebay/operations/ui/frm_program_setup.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"
#include "sim/chip/chip_core.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ErrorLineStart;
using testing::FirstLine;
using testing::LastColour;
using testing::LastLine;
using testing::ProgramRig;

constexpr int kLightEnded = 4;
constexpr int kLightFailed = 2;

// Just the fixed beginning of the success line: the time that follows differs from run to run, so
// tests compare with starts_with.
std::string SuccessTimeStart() { return CategoryLine(kCategorySuccess, Msg(S_Time)); }

TEST(ProgramDialog, ProgramsAndVerifiesTheSocketChipFromTheBufferAndCountsIt) {
  // Two chips are run in one dialog, so the second run meets the count and the sound setting that
  // the first one and the test left behind.
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  const Bytes data = r.FillBuffer(7);
  bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_EQ(d.Tag(), kTagProgram);
    EXPECT_FALSE(ui.BtnProgram->isHidden());
    EXPECT_TRUE(ui.BtnAutoRun->isHidden());
    EXPECT_EQ(d.windowTitle().toStdString(), Msg(S_Program));
    EXPECT_EQ(FirstLine(d), "操作|Erase -> Read ID -> Program -> Verify -> Protect");
    EXPECT_EQ(ui.ckbCode->text().toStdString(), w.pBasicInfo()->Zone[0].Name);
    EXPECT_EQ(ui.edBgnAdr->text(), "00000000");
    // The end address is inclusive: 1FFF is the last byte of an 8 KiB zone that begins at 0.
    EXPECT_EQ(ui.edEndAdr->text(), "00001FFF");
    EXPECT_TRUE(ui.ckbSound->isChecked()) << "the chip's default";
    ui.edCNT->clear();
    // Sounds are compared as a difference from this reading, so whatever buzzed earlier does not
    // matter.
    const int buzzes = r.Buzzes();

    // The click returns only when the whole run has ended, because the run pumps events inside the
    // button's handler. The checks can therefore follow directly without waiting.
    ui.BtnProgram->click();
    EXPECT_EQ(r.SocketZone(0, data.size()), data) << "programmed from the buffer";
    EXPECT_FALSE(r.unit().State().socket.protect) << "the buffer's lock mode is no protection";
    EXPECT_EQ(ui.edCNT->text(), "1") << "an empty count is 0";
    EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
    EXPECT_TRUE(LastLine(d).ends_with("s"));
    EXPECT_EQ(LastColour(d), ui.HintBar1->clDefaultStringColor());
    EXPECT_EQ(FirstLine(d), "操作|Erase -> Read ID -> Program -> Verify -> Protect") << "kept through the run";
    EXPECT_EQ(r.Light(), kLightEnded);
    EXPECT_EQ(r.Buzzes(), buzzes + 1) << "the success sound";
    EXPECT_EQ(ui.ProgressBar->Progress(), ui.ProgressBar->MaxValue());
    EXPECT_TRUE(ui.BtnProgram->isEnabled());
    EXPECT_TRUE(ui.pnlProgram->isEnabled());
    // EroTimer delays the error sound; after a success it must not be armed.
    EXPECT_FALSE(d.EroTimer.Active());

    // The next chip: counted on, and without sound when the sound is off.
    r.InsertBlankChip();
    // The picture stands in for the sound box: a click on it has to change ckbSound, which the
    // next run then reads.
    QTest::mouseClick(ui.ImageBeep, Qt::LeftButton);
    EXPECT_FALSE(ui.ckbSound->isChecked());
    ui.BtnProgram->click();
    EXPECT_EQ(ui.edCNT->text(), "2");
    EXPECT_EQ(r.Buzzes(), buzzes + 1);
    EXPECT_EQ(r.SocketZone(0, data.size()), data);
    // Closing is the test's duty: the modal command behind WithProgramDialog does not return while
    // the dialog is open.
    ui.BtnCancel->click();
  });
  EXPECT_TRUE(shown);
  // Checked after the dialog has closed, so the read-only state is one that outlasts it.
  EXPECT_TRUE(testing::HexView(w).GetReadOnly()) << "the engine leaves the buffer read-only";
}

// Without a mouse: Enter on the focused Program button programs the chip, and the buttons have
// their Alt keys; Tab never stops at the sound box kept out of sight but at the speaker picture, where
// Space switches the sound and the picture shows it at once.
TEST(ProgramDialog, WorksFromTheKeyboardAlone) {
  ProgramRig r;
  r.Start("ATMEL", "AT89S52", 40);
  const Bytes data = r.FillBuffer(7);
  EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // Qt reports a focus widget only for an active window, so the dialog is activated before the
    // focus is asked for.
    QApplication::setActiveWindow(&d);
    ASSERT_EQ(QApplication::focusWidget(), ui.BtnProgram);
    // A known count to start from, so that the 1 after Enter proves exactly one run.
    ui.edCNT->setText("0");
    QTest::keyClick(ui.BtnProgram, Qt::Key_Return);
    EXPECT_EQ(ui.edCNT->text(), "1");
    EXPECT_EQ(r.SocketZone(0, data.size()), data);
    // Each button answers an Alt key of its own.
    EXPECT_EQ(ui.BtnProgram->shortcut(), QKeySequence(Qt::ALT | Qt::Key_P));
    EXPECT_EQ(ui.BtnCancel->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    EXPECT_EQ(testing::Named<QPushButton>(d, "BtnSetup")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));

    // Notes where each of 20 Tab presses lands; the key goes to whichever control has the focus at
    // that moment, so the walk follows the dialog's real tab order.
    std::vector<QWidget*> stops;
    for (int i = 0; i < 20; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      stops.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(std::count(stops.begin(), stops.end(), ui.ckbSound), 0) << "a stop no one sees";
    // Must be an ASSERT: the loop after it tabs until the picture has the focus and would not end
    // if Tab never got there.
    ASSERT_GT(std::count(stops.begin(), stops.end(), ui.ImageBeep), 0);
    while (QApplication::focusWidget() != ui.ImageBeep) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The state is read rather than assumed, so the two Space presses are checked as a switch and
    // a switch back, whatever the chip's default is.
    const bool on = ui.ckbSound->isChecked();
    QTest::keyClick(ui.ImageBeep, Qt::Key_Space);
    EXPECT_NE(ui.ckbSound->isChecked(), on);
    EXPECT_EQ(ui.ImageBeep->pixmap().toImage(), SoundPicture(!on).toImage()) << "shown at once";
    QTest::keyClick(ui.ImageBeep, Qt::Key_Space);
    EXPECT_EQ(ui.ckbSound->isChecked(), on);
    ui.BtnCancel->click();
  }));
}

// The status line shows the run's latest lines at one glance, under a head in the interface's
// language.
TEST(ProgramDialog, StatusLineShowsSeveralLinesUnderAHeadInTheLanguage) {
  ProgramRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.FillBuffer(7);
  EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // Room for at least three lines of text in the bar's own font, measured rather than given in
    // pixels so that it holds for other fonts.
    EXPECT_GE(ui.HintBar1->height(), 3 * QFontMetrics(ui.HintBar1->font()).height());
    // The head is the part of a line before the bar character, and it comes from the message table
    // of the current language.
    EXPECT_TRUE(FirstLine(d).starts_with(Msg(S_HintBar_Operation) + "|")) << FirstLine(d);
    ui.BtnProgram->click();
    const auto rows = ui.HintBar1->RowsInView();
    // The run has written more than one line by now; the view holds four of them, with the newest
    // at the bottom.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().text, LastLine(d));
    ui.BtnCancel->click();
  }));
}

// Another program has the programmer (Vaultdesk, or another copy of Fusebay): Program gives a red
// line that names it, shown whole on the status line's rows, in either language.
TEST(ProgramDialog, TheBusyLineNamesTheHolderAndShowsWhole) {
  // Four passes: both languages, each with a named holder and with one that bears this program's
  // own name.
  for (bool english : {false, true}) {
    for (bool vaultdesk : {true, false}) {
      SCOPED_TRACE(std::string(english ? "English, " : "Chinese, ") + (vaultdesk ? "Vaultdesk" : "another copy"));
      ProgramRig r;
      r.rig.english = english;
      linkvane::SimLinkvane holder(r.rig.sim, r.rig.locks);  // of this program's own name
      if (vaultdesk) holder.SetHolderName("vaultdesk");
      // The device is taken before the main window starts, so the window never gets hold of it.
      ASSERT_EQ(holder.OpenDevice(0), 1);
      // Started through the inner rig because ProgramRig::Start expects the chip selection to
      // return 1, and here that result is deliberately left unchecked.
      TfrmMain& w = r.rig.Start();
      (void)w.SelectChip("ATMEL", "AT89S52");
      const std::string said = vaultdesk ? Txt(T_ProgrammerInUse, {"Vaultdesk"}) : Txt(T_ProgrammerInUseOtherCopy);
      EXPECT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
        const testing::ProgramControls ui(d);
        ui.BtnProgram->click();
        // The whole line is compared, not just its start, because the holder's name is the point
        // of it.
        EXPECT_EQ(LastLine(d), Msg(S_HintBar_Ero) + "| " + said);
        EXPECT_EQ(LastColour(d), clRed);
        const THintBar& bar = *ui.HintBar1;
        ASSERT_EQ(bar.RowsInView().back().text, LastLine(d));
        // Breaks the line as the bar would draw it. The pieces carry the message without its
        // category, which is why they are compared with said and not with the whole line.
        const std::vector<QString> rows = bar.MessageRows(QString::fromStdString(LastLine(d)));
        // More pieces than the bar has rows would mean that part of the message is out of sight.
        EXPECT_LE(static_cast<int>(rows.size()), bar.Rows());
        QString shown;
        for (const QString& row : rows) shown += row;
        // Spaces are taken out on both sides, since breaking a line can drop or move them without
        // losing any text.
        EXPECT_EQ(shown.remove(u' '), QString::fromStdString(said).remove(u' '));
        testing::SaveShot(d, std::string("program-dialog-busy-") + (vaultdesk ? "vaultdesk" : "other-copy") +
                                 (english ? "-en" : ""));
        ui.BtnCancel->click();
      }));
      w.MenuItem("cnsVersion")->trigger();
    }
  }
}

TEST(ProgramDialog, EachFailureGivesItsRedLineTheFailedLightAndTheErrorSound) {
  // One row for each failure. arrange spoils the chip after the window has started and the buffer
  // is filled, and before the dialog opens.
  struct Case {
    const char* what;
    const char* maker;
    const char* chip;
    int pins;
    std::function<void(ProgramRig&)> arrange;
    ErrorCode code;
    bool boxShown;  // the pin check asked the user first
  } cases[] = {
      {"a chip with a wrong ID", "ATMEL", "AT27C010", 32,
       [](ProgramRig& r) { r.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x1E, 0x07}; }); },
       ec::ChipId, false},
      {"a missing chip", "ATMEL", "AT89S52", 40, [](ProgramRig& r) { r.RemoveChip(); }, ec::NoChip, true},
      {"a verify failure", "ATMEL", "AT27C010", 32,
       [](ProgramRig& r) {
         // An EPROM cell already cleared cannot take the buffer's byte.
         r.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(0x10, 0x00); });
       },
       ec::Verify, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a rig of its own, so a spoiled chip, a failed light or an armed timer does not
    // reach the next case.
    ProgramRig r;
    r.Start(c.maker, c.chip, c.pins);
    Bytes data = r.FillBuffer(3);
    // The random byte at 0x10 could happen to be 00 and match the cleared cell, so a value with
    // bits set is put there. It also fixes the text expected below: 0x00 in the chip, 0x5A in the
    // buffer.
    if (c.code == ec::Verify) {
      data[0x10] = 0x5A;
      testing::HexView(r.main()).Buffer().SetData(0, 0x10, 1, &data[0x10], true);
    }
    c.arrange(r);
    // Prompts from starting the window are dropped, so the count checked at the end covers the run
    // alone.
    r.rig.prompt.asked.clear();
    bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      // Any number other than the default would do; it must come through the failed run unchanged.
      ui.edCNT->setText("4");
      const int buzzes = r.Buzzes();
      ui.BtnProgram->click();
      EXPECT_TRUE(LastLine(d).starts_with(ErrorLineStart(c.code))) << LastLine(d);
      if (c.code == ec::Verify) {
        // The line names where the chip differs, not the chip's ID.
        EXPECT_EQ(LastLine(d), ErrorLineStart(ec::Verify) + "(" + ZoneName(r.main().pBasicInfo()->Zone[0].Name) +
                                   "(0x00000010: 0x00/ 0x5A)).");
      }
      EXPECT_EQ(LastColour(d), clRed);
      EXPECT_EQ(r.Light(), kLightFailed);
      EXPECT_EQ(ui.edCNT->text(), "4") << "a failed chip is not counted";
      EXPECT_TRUE(FirstLine(d).starts_with("操作|"));
      EXPECT_TRUE(ui.BtnProgram->isEnabled());
      // An ASSERT, because the timer is fired by hand further down and that makes sense only while
      // it is active.
      ASSERT_TRUE(d.EroTimer.Active());
      EXPECT_EQ(d.EroTimer.Interval(), TfrmProgram::kErrorSoundDelayMs);
      EXPECT_EQ(r.Buzzes(), buzzes) << "the error sound comes later";
      // Timers are manual here, so firing it stands for the delay running out. It must sound once
      // and not arm itself again.
      d.EroTimer.Fire();
      EXPECT_EQ(r.Buzzes(), buzzes + 1);
      EXPECT_FALSE(d.EroTimer.Active());
      ui.BtnCancel->click();
    });
    EXPECT_TRUE(shown);
    // Just the missing chip is caught by the pin check, which asks the user; the other two
    // failures show up later in the run and ask nothing.
    EXPECT_EQ(r.rig.prompt.asked.size(), c.boxShown ? 1u : 0u);
    if (c.boxShown && !r.rig.prompt.asked.empty()) {
      EXPECT_TRUE(r.rig.prompt.asked[0].text.starts_with(Msg(S_NoDevice)));
    }
  }
}

TEST(ProgramDialog, ARunIsNeverStartedTwiceAndACloseWaitsForItsEnd) {
  ProgramRig r;
  r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(11);
  // These are set inside the timer's function and checked after the dialog is gone, which proves
  // that the function really ran, and during the run.
  int clicksDuringRun = 0;
  bool runningAtClose = false;
  bool engineDuringRun = false;
  bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // Arrives at the first pump of the run: a second press, Escape, and the window's close.
    QTimer::singleShot(0, &d, [&] {
      runningAtClose = d.Running();
      ui.BtnProgram->click();
      ++clicksDuringRun;
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_TRUE(d.isVisible()) << "Escape does nothing during a run";
      d.close();
      EXPECT_TRUE(d.isVisible()) << "the close waits";
      EXPECT_TRUE(d.ClosePending());
      engineDuringRun = d.Engine() != nullptr;
    });
    // Starts the run that the timer queued above breaks into. When this call returns, the run has
    // been cancelled and the postponed close carried out.
    ui.BtnProgram->click();
    EXPECT_FALSE(d.isVisible()) << "closed once the run ended";
    // The engine exists just for the length of a run: it was there in the timer's function and
    // must be released now.
    EXPECT_EQ(d.Engine(), nullptr);
    // A cancel is reported under the status category and not as an error, and accordingly leaves
    // the error sound unarmed.
    EXPECT_EQ(LastLine(d), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
    EXPECT_FALSE(d.EroTimer.Active()) << "no error sound after a cancel";
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(clicksDuringRun, 1);
  EXPECT_TRUE(runningAtClose);
  EXPECT_TRUE(engineDuringRun);
  // The main window must not keep the closed dialog among its children.
  EXPECT_EQ(r.main().findChild<TfrmProgram*>(), nullptr);
}

TEST(ProgramDialog, TheExitButtonDuringARunCancelsItAndLeavesTheDialogOpen) {
  ProgramRig r;
  r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(12);
  bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // Queued before the run begins, so it fires when the run first pumps events. The same button
    // cancels while a run is going on and closes the dialog when none is.
    QTimer::singleShot(0, &d, [&] { ui.BtnCancel->click(); });
    ui.BtnProgram->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(LastLine(d), CategoryLine(kCategoryStatus, " " + Msg(S_elUserCancel)));
    EXPECT_EQ(ui.edCNT->text(), "0");
    EXPECT_TRUE(ui.BtnProgram->isEnabled());
    // The second press finds no run and so closes the dialog.
    ui.BtnCancel->click();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(shown);
}

TEST(ProgramDialog, Lpc900VerifyComparesTheChipsCrcsWithTheBuffer) {
  ProgramRig r;
  TfrmMain& w = r.Start("NXP", "P89LPC932A1", 20);
  // Verify alone, ended by the list's end mark, so that no erase or program step can make the chip
  // agree with the buffer first.
  w.State().OperationList = {opVerify, kOperationListEnd};
  const Bytes data = r.FillBuffer(21);
  // The box is found by the zone's name, because the test does not fix which of the four boxes
  // this chip uses for it.
  const std::string isp = w.pBasicInfo()->Zone[1].Name;
  struct Case {
    const char* what;
    bool wholeFlash;  // the ISP zone's box ticked: the global CRC, else sector by sector
    // The flipped byte is at 3 * 1024 + 5 = 3077, which lies in the fourth 1 KiB sector, number 3,
    // covering 3072 to 4095.
    int flipAt;       // a chip byte that differs from the buffer; -1: none
  } cases[] = {
      {"the global CRC, the same flash", true, -1},
      {"the global CRC, one byte of sector 3 differs", true, 3 * 1024 + 5},
      {"sector by sector, the same flash", false, -1},
      {"sector by sector, one byte of sector 3 differs", false, 3 * 1024 + 5},
  };
  // The four cases share one dialog and one chip, so each has to clear up what would disturb the
  // next.
  bool shown = r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    QCheckBox* ispBox = nullptr;
    for (QCheckBox* b : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4})
      if (b->text().toStdString() == isp) ispBox = b;
    ASSERT_NE(ispBox, nullptr);
    // Other zones are left out so that just the code, and the ISP box each case sets, decide how
    // the comparison is made.
    for (QCheckBox* b : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4}) b->setChecked(false);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Bytes chip = data;
      // Turning over all eight bits makes the byte differ whatever random value it had.
      if (c.flipAt >= 0) chip[static_cast<std::size_t>(c.flipAt)] ^= 0xFF;
      // The whole zone is written anew for each case, which also undoes the flip of the case
      // before.
      r.unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[0].memory.Write(0, chip); });
      ispBox->setChecked(c.wholeFlash);
      const int buzzes = r.Buzzes();
      ui.BtnProgram->click();
      if (c.flipAt < 0) {
        EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
        EXPECT_EQ(r.Light(), kLightEnded);
        EXPECT_EQ(r.Buzzes(), buzzes + 1) << "the success sound";
        EXPECT_FALSE(d.EroTimer.Active());
      } else {
        EXPECT_TRUE(LastLine(d).starts_with(ErrorLineStart(ec::Verify))) << LastLine(d);
        EXPECT_EQ(r.Light(), kLightFailed);
        EXPECT_TRUE(d.EroTimer.Active());
        // Firing the timer here does more than test the sound: it disarms it, and the next case,
        // which succeeds, expects it to be inactive.
        d.EroTimer.Fire();
        EXPECT_EQ(r.Buzzes(), buzzes + 1) << "the error sound";
      }
      // Pass or fail, the run must leave the chip without power.
      EXPECT_FALSE(r.unit().State().chipPowered);
      EXPECT_EQ(r.SocketZone(0, chip.size()), chip) << "a verify writes nothing";
    }
    ui.BtnCancel->click();
  });
  EXPECT_TRUE(shown);
}

TEST(ProgramDialog, RememberedBoxesComeBackWhenReopenedAndGoWithANewChip) {
  // The dialog is opened three times: to change its boxes, to find them again, and to see them
  // dropped after another chip is selected.
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  r.FillBuffer(5);
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    QTest::mouseClick(ui.ImageBeep, Qt::LeftButton);  // sound off
    ui.edEndAdr->setText("000000FF");
    // The run is needed to bring the count to 1; the count is one of the values that have to come
    // back.
    ui.BtnProgram->click();
    EXPECT_EQ(ui.edCNT->text(), "1");
    ui.BtnCancel->click();  // closed by the exit button: still saved
  }));
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_FALSE(ui.ckbSound->isChecked());
    EXPECT_EQ(ui.edEndAdr->text(), "000000FF");
    EXPECT_EQ(ui.edCNT->text(), "1");
    EXPECT_TRUE(ui.ckbCode->isChecked());
    // With no run going on Escape closes the dialog, unlike during a run, where it does nothing.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  }));
  // Selecting another chip is what discards the remembered values; nothing else changes between
  // the two openings.
  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_TRUE(ui.ckbSound->isChecked()) << "a new chip brings its defaults";
    EXPECT_EQ(ui.edCNT->text(), "0");
    EXPECT_EQ(ui.edEndAdr->text(), "000000FF") << "AT24C02's zone ends there";
    d.reject();
  }));
}

TEST(ProgramDialog, HiddenOrDisabledBoxesAreShownUntickedAndProtectModeLocksThePanels) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  // Read ID stands before Erase here, the reverse of the default line, so the first status line
  // shows that the order is taken from the state.
  w.State().OperationList = {opReadId, opErase, opProgram, opVerify, kOperationListEnd};
  tgFormOption& record = w.FormOptions()[foProgram];
  // A remembered tick for a box this chip does not use. The dialog must not bring it back, since a
  // hidden tick would be out of the user's reach.
  record.Store(ControlKind::CheckBox, "ckbParameter1", 1);
  // Set before the dialog opens, because the panels are checked as soon as it is shown.
  w.State().ProjectState.ProtectMode = true;
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_EQ(FirstLine(d), "操作|Read ID -> Erase -> Program -> Verify");
    EXPECT_TRUE(ui.ckbParameter1->isHidden());
    EXPECT_FALSE(ui.ckbParameter1->isChecked());
    EXPECT_FALSE(ui.pnlProgram->isEnabled());
    EXPECT_FALSE(ui.pnlCNT->isEnabled());
    EXPECT_TRUE(ui.ckbCode->isChecked()) << "a box inside the locked panel keeps its tick";
    d.reject();
  }));
}

TEST(ProgramDialog, TheSerialNumberBoxNeedsSerialNumbersAndTheCountMustBeANumber) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(9);
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    r.rig.prompt.asked.clear();
    // No serial number settings have been made for this chip, so the tick must be taken back and
    // the user told to set them first.
    ui.ckbINC->click();
    EXPECT_FALSE(ui.ckbINC->isChecked());
    ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
    EXPECT_EQ(r.rig.prompt.asked[0].text, Msg(S_SetSNFirst));
    EXPECT_EQ(r.rig.prompt.asked[0].title, Msg(S_Hint));

    // A count that is not a number stops the chip before the programmer hears of it.
    ui.edCNT->setText("12x");
    const int lightBefore = r.Light();
    // The link counts its calls by name. An unchanged number of writes shows that the bad count
    // was caught before anything was sent.
    const auto writes = r.rig.link->calls["Write"];
    r.rig.prompt.asked.clear();
    ui.BtnProgram->click();
    ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
    EXPECT_EQ(r.rig.prompt.asked[0].text, "'12x' is not a valid integer value");
    EXPECT_EQ(r.rig.link->calls["Write"], writes);
    // The light keeps its former state: a refused start is neither a run nor a failed one.
    EXPECT_EQ(r.Light(), lightBefore);
    EXPECT_TRUE(ui.BtnProgram->isEnabled());
    EXPECT_TRUE(ui.pnlProgram->isEnabled());
    d.reject();
  }));
  (void)w;
}

TEST(ProgramDialog, EachProgrammedChipGetsTheNextSerialNumberAndTheFileKeepsIt) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(11);
  const auto file = testing::FreshTestFolder("program-sn") / "serial.bin";
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.InitFile = file.string();
  // A two-byte number at 0x10 and 0x11 of zone 0, raised by 1 for each chip.
  sn.Inc = tgINCStruct{.BgnAdr = 0x10, .EndAdr = 0x11, .Zone = 0, .IsNumber = 1, .IsHex = 1, .Step = 1};
  ASSERT_TRUE(testing::HexView(w).SetINCStruct(&sn.Inc));
  const Bytes start = {0x41, 0x00};
  // Puts the first number, 41 00, over the random bytes. The low byte comes first, so the numbers
  // after it are 42 00 and 43 00.
  ASSERT_TRUE(testing::HexView(w).SetData(0, 0x10, 2, start.data(), clDefault, true));

  // Cuts the number's two bytes out of the chip; the end of the range is exclusive, hence 0x12.
  auto serialOf = [](const Bytes& chip) { return Bytes(chip.begin() + 0x10, chip.begin() + 0x12); };
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // Clicked rather than set, so that the box's handler runs as it does for a user; with the
    // settings in place the tick stays.
    ui.ckbINC->click();
    ASSERT_TRUE(ui.ckbINC->isChecked());
    ui.BtnProgram->click();
    EXPECT_EQ(serialOf(r.SocketZone(0, 0x100)), start) << "the chip gets the number shown";
    EXPECT_EQ(LastColour(d), ui.HintBar1->clDefaultStringColor());

    r.InsertBlankChip();
    ui.BtnProgram->click();
    EXPECT_EQ(serialOf(r.SocketZone(0, 0x100)), (Bytes{0x42, 0x00})) << "the next chip, the next number";

    // A chip that fails keeps its number for the chip after it.
    r.RemoveChip();
    ui.BtnProgram->click();
    // This check needs just a failure of some kind, so any colour other than the default one will
    // do.
    EXPECT_NE(LastColour(d), ui.HintBar1->clDefaultStringColor());
    d.reject();
  }));
  // Two chips took 41 and 42. The third run failed, so 43 is still free and must be found in both
  // the buffer and the file.
  const Bytes next = {0x43, 0x00};
  Bytes area(2);
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 2, area.data()));
  EXPECT_EQ(area, next);
  // The file holds the bare bytes of the next number, so it can be compared directly with the
  // buffer's area.
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), next)
      << "a restart starts from the number not yet used";
}

// A list without Program gives no chip a number and claims none.
TEST(ProgramDialog, ARunThatProgramsNothingClaimsNoSerialNumber) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.InitFile = (testing::FreshTestFolder("program-no-sn") / "serial.bin").string();
  sn.Inc = tgINCStruct{.BgnAdr = 0x10, .EndAdr = 0x11, .Zone = 0, .IsNumber = 1, .IsHex = 1, .Step = 1};
  ASSERT_TRUE(testing::HexView(w).SetINCStruct(&sn.Inc));
  const Bytes start = {0x41, 0x00};
  ASSERT_TRUE(testing::HexView(w).SetData(0, 0x10, 2, start.data(), clDefault, true));
  // Each slot is set to the end mark first, so nothing follows the single blank check placed in
  // slot 0.
  OperationCodes blankOnly{};
  blankOnly.fill(kOperationListEnd);
  blankOnly[0] = opBlank;
  w.State().OperationList = blankOnly;

  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    ui.ckbINC->click();
    ASSERT_TRUE(ui.ckbINC->isChecked());
    ui.BtnProgram->click();
    // The blank check itself has to succeed; otherwise the missing serial number line would prove
    // nothing.
    EXPECT_EQ(LastColour(d), ui.HintBar1->clDefaultStringColor()) << LastLine(d);
    const StatusLineModel& lines = ui.HintBar1->History();
    // The whole history is searched, because the claim would not be the last line: the time line
    // ends a successful run.
    for (std::size_t i = 0; i < lines.Count(); ++i)
      EXPECT_EQ(lines.At(i).text.find(Msg(S_SN_OKINCDefaultAlgo)), std::string::npos) << lines.At(i).text;
    d.reject();
  }));
  Bytes area(2);
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 2, area.data()));
  // The number in the buffer has not moved on, so the first chip really programmed will get 41 00.
  EXPECT_EQ(area, start);
}

TEST(ProgramDialog, APluginWritesEachChipsBytesAndHearsOfEachProgrammedChip) {
  // The sample keeps its counter beside itself: a copy of the test's own.
  const testing::OwnProgramFolder folder({"SerialNumber"});
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(12);
  // The sample plug-in installed with the program, named as a project of another machine would.
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.UseUserDll = true;
  sn.UserDllName = "C:\\Fusebay\\SerialNumber\\AsciiSerial.dll";

  // The plug-in's number is text: eight ASCII digits at 0x10 to 0x17.
  auto serialOf = [](const Bytes& chip) { return std::string(chip.begin() + 0x10, chip.begin() + 0x18); };
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    ui.ckbINC->click();
    ASSERT_TRUE(ui.ckbINC->isChecked());
    ui.BtnProgram->click();
    EXPECT_EQ(serialOf(r.SocketZone(0, 0x100)), "00000001");
    // The plug-in's word comes among the run's lines (the time line ends the run).
    const StatusLineModel& lines = ui.HintBar1->History();
    // The loop looks through all lines of the run, since the plug-in's message is followed by
    // others.
    bool told = false;
    for (std::size_t i = 0; i < lines.Count(); ++i)
      told = told || lines.At(i).text.find("Serial number 00000001 programmed.") != std::string::npos;
    EXPECT_TRUE(told) << LastLine(d);

    r.InsertBlankChip();
    // The plug-in counts by itself from chip to chip: nothing in the settings was changed for the
    // second number.
    ui.BtnProgram->click();
    EXPECT_EQ(serialOf(r.SocketZone(0, 0x100)), "00000002");

    // A plug-in that cannot be found ends the chip before anything is programmed.
    sn.UserDllName = "Gone.dll";
    r.InsertBlankChip();
    ui.BtnProgram->click();
    // rfind with position 0 tests for a prefix: it gives 0 just when the line begins with the
    // error text.
    EXPECT_EQ(LastLine(d).rfind(ErrorLineStart(ec::SnBeforeProgram), 0), 0u) << LastLine(d);
    // The inserted chip is still blank, FF in each byte, so the run stopped before its first
    // write.
    EXPECT_EQ(r.SocketZone(0, 0x100), Bytes(0x100, 0xFF));
    d.reject();
  }));
}

TEST(ProgramDialog, AddressEditsTakeUpperCaseHexOnlyAndEnterMovesOn) {
  ProgramRig r;
  r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(4);
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    ui.edBgnAdr->clear();
    ui.edBgnAdr->setFocus();
    // The g and the minus sign are refused and the a is raised to upper case, which leaves 1A.
    QTest::keyClicks(ui.edBgnAdr, "1g-a");
    EXPECT_EQ(ui.edBgnAdr->text(), "1A");
    QTest::keyClick(ui.edBgnAdr, Qt::Key_Backspace);
    EXPECT_EQ(ui.edBgnAdr->text(), "1");
    // Enter in the begin address moves to the end address; Enter there starts the run, as the
    // count shows further down.
    QTest::keyClick(ui.edBgnAdr, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), ui.edEndAdr);
    ui.edEndAdr->setText("1F");
    QTest::keyClick(ui.edEndAdr, Qt::Key_Return);  // programs
    EXPECT_EQ(ui.edCNT->text(), "1");
    // Without the code zone an address range has no meaning, so both edits are disabled with the
    // box and come back with it.
    ui.ckbCode->click();
    EXPECT_FALSE(ui.edBgnAdr->isEnabled());
    EXPECT_FALSE(ui.edEndAdr->isEnabled());
    ui.ckbCode->click();
    EXPECT_TRUE(ui.edBgnAdr->isEnabled());
    d.reject();
  }));
  // Only the range 1..1F went to the chip.
  const Bytes socket = r.SocketZone(0, 256);
  // The end address 1F is inclusive, so the bytes 0x01 to 0x1F are compared and the neighbours
  // 0x00 and 0x20 must still be blank.
  const Bytes buffer = r.BufferZone(0);
  EXPECT_EQ(socket[0], 0xFF);
  EXPECT_EQ(Bytes(socket.begin() + 1, socket.begin() + 0x20), Bytes(buffer.begin() + 1, buffer.begin() + 0x20));
  EXPECT_EQ(socket[0x20], 0xFF);
}

// A range on a chip that is not blank: the chip's bytes outside what is written stay as they
// were. A DS28E01, which takes signed 8-byte blocks, gets the blocks the range touches, each whole
// from the buffer, says so, and its verify compares what was written.
TEST(ProgramDialog, ARangeLeavesTheChipOutsideWhatIsWrittenAsItWas) {
  const struct Row {
    const char *maker, *chip, *begin, *end;
    // from is included and to is not. For 13..14 on the DS28E01 the block that holds both is
    // 10..17, so the row has 0x10 and 0x18. The DS2460 shows its zone from address 80 on, so
    // 80..8F are buffer offsets 0 to 0xF.
    std::uint32_t from, to;  // the buffer offsets of zone 0 the chip gets
    // Program and Verify of the code range alone: the chip's erase taken off the list, the other
    // boxes unticked (a DS2460's secrets need one chosen for use).
    bool codeOnly = false;
  } rows[] = {
      {"ATMEL", "AT24C02", "0", "F", 0, 0x10, true},
      {"MAXIM", "DS2460", "80", "8F", 0, 0x10, true},
      {"MAXIM", "DS28E01", "0", "F", 0, 0x10},
      {"MAXIM", "DS28E01", "13", "14", 0x10, 0x18},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.chip) + " " + row.begin + ".." + row.end);
    ProgramRig r;
    TfrmMain& w = r.rig.Start();
    ASSERT_EQ(w.SelectChip(row.maker, row.chip), 1);
    // The buffer's zone gives the size for filling and comparing the chip, so no size has to be
    // kept in the table.
    const std::size_t size = r.BufferZone(0).size();
    // A chip of the kind selected, seated, that holds 5C in every byte of its code zone.
    r.unit().UpdateState([&, d = r.Descriptor()](sim::UnitState& s) {
      sim::SeatBlankChip(s, d);
      s.socket.zones[0].memory.Write(0, Bytes(size, 0x5C));
    });
    const Bytes data = r.FillBuffer(11);
    std::vector<std::string> lines;
    ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      if (row.codeOnly) {
        // The answer has to be ready before the setup button is clicked, since that dialog is
        // modal. Erase is unticked because it would wipe the 5C bytes whose survival is being
        // tested.
        auto setup = testing::ModalAnswer::For<TfrmProgramSetup>([](TfrmProgramSetup& s) {
          testing::Named<QCheckBox>(s, "ckbEraseFir")->setChecked(false);
          testing::Named<QPushButton>(s, "BtnSet")->click();
        });
        testing::Named<QPushButton>(d, "BtnSetup")->click();
        EXPECT_EQ(setup->answered(), 1);
        for (QCheckBox* b : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4}) b->setChecked(false);
      }
      ui.edBgnAdr->setText(row.begin);
      ui.edEndAdr->setText(row.end);
      ui.BtnProgram->click();
      // The lines are copied out because the dialog and its history are gone by the time they are
      // searched.
      for (std::size_t i = 0; i < d.StatusLines().Count(); ++i) lines.push_back(d.StatusLines().At(i).text);
      EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
      ui.BtnCancel->click();
    }));
    // Starts as the old contents and takes over just the span that should have been written, so a
    // stray byte anywhere in the zone is noticed.
    Bytes expected(size, 0x5C);
    std::copy(data.begin() + row.from, data.begin() + row.to, expected.begin() + row.from);
    EXPECT_EQ(r.SocketZone(0, size), expected);
    // Just the last row begins away from 0, and it is also the one whose range had to grow to a
    // whole block: 8 bytes, 10 to 17. The other rows must not show the message.
    const bool widened = row.from != 0;
    const std::string said = CategoryLine(kCategoryStatus, Txt(T_RangeInWholeBlocks, {"8", "00000010", "00000017"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), said), widened ? 1 : 0);
  }
}

TEST(ProgramDialog, ConfigurationItemsBeyondTheFourBoxesAreSaidToBeLeftOut) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  // A changed copy of the real host: just the source of the configuration items is replaced, so
  // the dialog meets five of them whatever the chip has.
  ProgramDialogHost host = w.Operations().ProgramHost();
  host.configItems = [] {
    std::vector<ConfigParameterItem> items;
    for (int i = 0; i < 5; ++i) items.push_back({"10", "Item " + std::to_string(i + 1), i, 1, true});
    return items;
  };
  r.rig.prompt.asked.clear();
  // Built directly and never shown: the message about the left-out item comes from the
  // constructor, as the check right after it proves.
  TfrmProgram d(host, &w);
  const testing::ProgramControls ui(d);
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_TooManyConfigItems));
  EXPECT_EQ(r.rig.prompt.asked[0].title, Msg(S_Hint));
  EXPECT_EQ(ui.ckbParameter4->text(), "Item 4") << "the items that got a box keep it";
}

TEST(ProgramDialog, AnHcs301TakesItsSerialNumberWhenTheBoxIsTicked) {
  ProgramRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  hcs.Hcs301On = false;
  hcs.Hcs301Hex = false;
  hcs.Hcs301Up = false;
  hcs.Hcs301Len = 2;
  hcs.Hcs301Data = 0x19;  // one past decimal 19 counted in hexadecimal
  int settingsShown = 0;
  ProgramDialogHost host = w.Operations().ProgramHost();
  // Takes the place of the settings dialog and acts as a user who raises the number by one. 0x19
  // becomes 0x1A, which is no packed decimal, so the program dialog has to turn it into 0x20.
  host.hcs301Settings = [&](QWidget*, int) {
    ++settingsShown;
    hcs.Hcs301Data += 1;
  };
  // The number must get into the buffer although the view is locked, and the lock must be back
  // afterwards.
  testing::HexView(w).SetReadOnly(true);
  {
    TfrmProgram d(host, &w);
    const testing::ProgramControls ui(d);
    // The dialog is not opened through the main window here, so the test gives it its mode itself,
    // before it is shown.
    d.setProperty("Tag", kTagProgram);
    d.show();
    // The code box is neither ticked nor available for this chip; its data goes through another
    // zone's box.
    EXPECT_FALSE(ui.ckbCode->isChecked());
    EXPECT_FALSE(ui.ckbCode->isEnabled());
    ui.ckbINC->click();
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(hcs.Hcs301Data, 0x20) << "corrected to packed decimal";
    EXPECT_TRUE(hcs.Hcs301On);
    const Bytes zone3 = r.BufferZone(3);
    ASSERT_GE(zone3.size(), 16u);
    // The serial number takes bytes 12 to 15 of zone 3 with the high byte first, so 20 stands in
    // the last one.
    EXPECT_EQ(Bytes(zone3.begin() + 12, zone3.begin() + 16), (Bytes{0x00, 0x00, 0x00, 0x20}));
    EXPECT_TRUE(testing::HexView(w).GetReadOnly()) << "the lock comes back";
    ui.ckbINC->click();  // unticked once shown: the counter is off again
    EXPECT_FALSE(hcs.Hcs301On);
    d.close();
  }
  // The dialog is a local object with the window as its parent; its destructor takes it off the
  // parent's list, so the window does not delete it again.
  EXPECT_EQ(w.findChild<TfrmProgram*>(), nullptr) << "the dialog is gone with its scope";
}

// P89V51RD2 with its code and its 4 KiB data EEPROM (not a multiple of three) and the default
// boxes: the signatures the chip makes of what was programmed are the ones the run expects, so
// the run passes and the chip is counted.
TEST(ProgramDialog, AP89v51rd2WithCodeAndItsDataEepromProgramsAndPasses) {
  ProgramRig r;
  TfrmMain& w = r.Start("NXP", "P89V51RD2", 40);
  const CBasicInfo& chip = *w.pBasicInfo();
  // The test data below is made for exactly this size; a changed chip record should stop the test
  // here.
  ASSERT_EQ(chip.Zone[1].Size, 4096);
  const Bytes code = r.FillBuffer(8);
  Bytes eeprom(4096);
  // The product alone repeats every 256 bytes. Adding i >> 7 shifts each half page: byte 0 is 00,
  // while byte 256 is 3328 + 2, which leaves 02. Data put on the wrong page would therefore be
  // noticed.
  for (std::size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<std::uint8_t>(i * 13 + (i >> 7));
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(1, 0, 4096, eeprom.data(), true));
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_TRUE(ui.ckbCode->isChecked());
    // Any of the four boxes may carry the EEPROM, so it is looked for by its zone's name.
    bool eepromTicked = false;
    for (QCheckBox* b : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4})
      eepromTicked = eepromTicked || (b->isChecked() && b->text().toStdString() == ZoneName(chip.Zone[1].Name));
    EXPECT_TRUE(eepromTicked) << "the data EEPROM is ticked by default";
    ui.edCNT->setText("0");
    ui.BtnProgram->click();
    EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
    // The check holds the chip powered to the end of the run from its first signature on.
    EXPECT_TRUE(w.State().ChipOptions.NoPowerOnInProcedure) << "the signatures were compared";
    EXPECT_EQ(ui.edCNT->text(), "1");
    EXPECT_EQ(r.Light(), kLightEnded);
    ui.BtnCancel->click();
  }));
  // Both zones are read back from the simulated chip itself, independently of the signatures the
  // run relied on.
  EXPECT_EQ(r.SocketZone(0, code.size()), code);
  EXPECT_EQ(r.SocketZone(1, eeprom.size()), eeprom);
}

// A word-mode chip's ID words and configuration word reach it where the buffer has them, and
// verify.
TEST(ProgramDialog, AWordChipsIdWordsAndConfigurationWordReachIt) {
  ProgramRig r;
  TfrmMain& w = r.Start("MICROCHIP", "PIC16F628A", 18);
  r.FillBuffer(6);
  // Four ID words with the high byte first, as the buffer holds them: 0123, 0456, 0789 and 0ABC.
  const Bytes ids = {0x01, 0x23, 0x04, 0x56, 0x07, 0x89, 0x0A, 0xBC};
  const Bytes config = {0x3F, 0x84};
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 8, ids.data(), false));
  // The configuration word is word 7 of the zone, hence byte offset 2 * 7 = 14.
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 14, 2, config.data(), false));
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_EQ(ui.ckbParameter2->text(), "ID字");
    EXPECT_EQ(ui.ckbParameter3->text(), "配置字");
    EXPECT_TRUE(ui.ckbParameter2->isChecked());
    EXPECT_TRUE(ui.ckbParameter3->isChecked());
    ui.BtnProgram->click();
    EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
    ui.BtnCancel->click();
  }));
  Bytes chip = ids;
  // Words 4 to 6 were never written and keep the blank 14-bit value 3FFF. With them the expected
  // zone has 8 + 6 + 2 = 16 bytes.
  for (int word = 4; word < 7; ++word) chip.insert(chip.end(), {0x3F, 0xFF});  // spare words, device ID
  chip.insert(chip.end(), config.begin(), config.end());
  EXPECT_EQ(r.SocketZone(3, 16), chip);
}

// One Intel HEX data line.
std::string HexDataLine(std::uint32_t address, const Bytes& bytes) {
  // The address goes into the record with its low 16 bits, and the sum uses just those two bytes
  // as well, so both agree for larger addresses. For address 400E with the bytes 10 21 the sum is
  // 02 + 40 + 0E + 10 + 21 = 81, and the record ends in 7F.
  unsigned sum = static_cast<unsigned>(bytes.size()) + ((address >> 8) & 0xFF) + (address & 0xFF);
  std::string line = QString::asprintf(":%02X%04X00", static_cast<unsigned>(bytes.size()), address & 0xFFFF).toStdString();
  for (std::uint8_t b : bytes) {
    line += QString::asprintf("%02X", b).toStdString();
    sum += b;
  }
  return line + QString::asprintf("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF).toStdString();
}

// An old PIC's data file as its tools write it (the ID words and the configuration word at the
// file offsets of zone 3's option text): the configuration word is the one the configuration form
// shows, a project keeps and the chip gets, with the bits the chip lacks set. Every such chip of
// the catalogue has its row.
TEST(ProgramDialog, AnOldPicFilesConfigurationWordIsTheFormsTheProjectsAndTheChips) {
  struct Row {
    const char* maker;
    const char* chip;
    // The load sets the bits the chip lacks: with bits 9 to 12, mask 0x1E00, the file's 0x2110
    // becomes 0x3F10.
    std::uint16_t fileWord, loadedWord;  // in the file; in the buffer after the load's mask
    const char* shown;                   // what the form shows of it
  } rows[] = {
      // Bits 9 to 12 are not in the chip. Internal oscillator with RA6 and RA7 as I/O, watchdog
      // off, power-up timer on, RA5 a digital input.
      {"MICROCHIP", "PIC16F628A", 0x2110, 0x3F10,
       "配置字(E-2)<111>:振荡器=INTOSC 内部振荡器，RA6和RA7为I/O;看门狗=关闭;上电延时=开启;MCLR引脚=数字输入;"},
  };
  // The list of chips to cover is read from the catalogue's sources and not from the table above,
  // so the table can be held against it.
  catalog::CatalogSource source;
  std::string error;
  const char* root = std::getenv("FB_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(catalog::LoadCatalogSources(std::filesystem::path(root) / "data" / "catalog", source, &error)) << error;
  std::set<std::string> oldPics, covered;
  std::map<std::string, int> pins;
  for (const catalog::ChipSource& c : source.chips) {
    constexpr int kSpecialKey = 21, kSpecialKey2 = 104, kAlgorithmFile = 131, kPinCount = 16;
    // Either of the two keys may carry the mark, so a chip is passed over just when neither does.
    if (catalog::RecordValue(c, kSpecialKey) != "OldPICStyle" && catalog::RecordValue(c, kSpecialKey2) != "OldPICStyle")
      continue;
    oldPics.insert(c.name);
    // The pin count is not in the chip's record but in the header of the algorithm the record
    // names; it is kept for seating the chip later.
    for (const catalog::AlgorithmSource& a : source.algorithms)
      if (a.fileName == catalog::RecordValue(c, kAlgorithmFile))
        for (const catalog::TagValue& t : a.header)
          if (t.tag == kPinCount) pins[c.name] = std::stoi(t.value);
  }
  for (const Row& row : rows) covered.insert(row.chip);
  // Comparing whole sets fails in both directions: for a marked chip without a row, and for a row
  // whose chip is not marked.
  EXPECT_EQ(covered, oldPics);

  const auto folder = testing::FreshTestFolder("oldpic");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chip);
    ProgramRig r;
    TfrmMain& w = r.Start(row.maker, row.chip, pins[row.chip]);
    const CBasicInfo& chip = *w.pBasicInfo();
    const tgZoneInfo& z3 = chip.Zone[3];
    int count = 0;
    std::uint32_t offsets[4] = {};
    ASSERT_TRUE(ParseZoneOffsets(z3.Option, count, offsets, z3.WordMode));
    // Two offsets are expected: the first is used for the ID words and the second for the
    // configuration word.
    ASSERT_EQ(count, 2);
    // The form's configuration word is where the load puts the file's.
    const std::uint32_t at = OldPicConfigWordOffset(z3);
    bool formItem = false;
    // Finds a visible two-byte item at the very offset where the load puts the word; otherwise the
    // form would show and edit some other bytes.
    for (const ConfigWordItem& i : w.Configuration().Words().ConfigItems())
      formItem = formItem || (static_cast<std::uint32_t>(i.address) == at && i.length == 2 && i.shown);
    EXPECT_TRUE(formItem) << "no item of the form at zone 3 byte " << at;

    const Bytes ids = {0x23, 0x01, 0x56, 0x04, 0x89, 0x07, 0xBC, 0x0A};  // four words, low byte first
    // The file has the low byte of each word first, so 0x2110 is written as 10 21, while the
    // buffer checks below expect the high byte first.
    const std::string hex = HexDataLine(offsets[0], ids) +
                            HexDataLine(offsets[1], {static_cast<std::uint8_t>(row.fileWord), static_cast<std::uint8_t>(row.fileWord >> 8)}) +
                            ":00000001FF\n";
    const auto file = folder / (std::string(row.chip) + ".hex");
    std::ofstream(file, std::ios::binary) << hex;
    testing::LoadSettings load;
    load.clear = 1;
    load.buff = "0";
    load.file = "0";
    ASSERT_TRUE(testing::RunLoadCommand([&] { w.Loading().OpenDataFile(); }, file, load).loaded);
    // The word after the mask, high byte first: 0x3F10 becomes 3F 10.
    const Bytes word = {static_cast<std::uint8_t>(row.loadedWord >> 8), static_cast<std::uint8_t>(row.loadedWord)};
    Bytes zone3 = r.BufferZone(3);
    EXPECT_EQ(Bytes(zone3.begin(), zone3.begin() + 8), (Bytes{0x01, 0x23, 0x04, 0x56, 0x07, 0x89, 0x0A, 0xBC}));
    EXPECT_EQ(Bytes(zone3.begin() + at, zone3.begin() + at + 2), word);
    EXPECT_NE(w.Configuration().Words().GetConfigString().find(row.shown), std::string::npos)
        << w.Configuration().Words().GetConfigString();

    // A project keeps it.
    const auto project = folder / (std::string(row.chip) + ".opj");
    ASSERT_TRUE(w.Projects().SaveProject(project.string()));
    // Another chip is selected in between, so that the chip name and zone 3 found afterwards can
    // only have come from the project.
    ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
    // Replaces the question for a file, so the menu command runs through without a user.
    w.Projects().ChooseOpenPath = [project] { return std::optional<std::string>(project.string()); };
    w.findChild<QAction*>("menuOpenProject")->trigger();
    ASSERT_EQ(w.pBasicInfo()->ChipName, row.chip);
    // zone3 is the copy taken after the load, so the project must bring back the zone byte for
    // byte.
    EXPECT_EQ(r.BufferZone(3), zone3);

    // The chip gets it at the word's own address.
    r.InsertBlankChip();
    ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      ui.BtnProgram->click();
      EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
      ui.BtnCancel->click();
    }));
    const Bytes socket = r.SocketZone(3, static_cast<std::size_t>(z3.Size));
    // The file offset less the zone's base gives the word's place in the chip's zone. This is
    // worked out separately from at, the word's place in the buffer.
    const std::uint32_t chipAt = offsets[1] - static_cast<std::uint32_t>(z3.Base);
    // Guards the iterators in the next check against running past the end of the zone.
    ASSERT_LE(chipAt + 2, socket.size());
    EXPECT_EQ(Bytes(socket.begin() + chipAt, socket.begin() + chipAt + 2), word);
    EXPECT_EQ(Bytes(socket.begin(), socket.begin() + 8), Bytes(zone3.begin(), zone3.begin() + 8));
  }
}

// The serial number set in the HCS301 dialog goes to the chip with its encoder words, and the
// counter moves on: the next chip gets the next number.
TEST(ProgramDialog, AnHcs301GetsItsSerialNumberAndTheCounterMovesOn) {
  ProgramRig r;
  TfrmMain& w = r.Start("MICROCHIP", "HCS301", 8);
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  hcs.Hcs301On = false;
  Bytes words(24);
  // The bytes run from A0 to B7, all different, so a serial number written at the wrong place
  // would show up.
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_TRUE(testing::HexView(w).Buffer().SetData(3, 0, 24, words.data(), false));
  auto serial = [](const Bytes& zone) { return Bytes(zone.begin() + 12, zone.begin() + 16); };
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_EQ(ui.ckbParameter1->text(), "编码器数据");
    EXPECT_TRUE(ui.ckbParameter1->isChecked());
    // The click on the box further down opens a modal dialog and does not return until that
    // closes. The zero timer fires in the modal dialog's event loop, fills it in and confirms it.
    QTimer::singleShot(0, [] {
      QWidget* settings = QApplication::activeModalWidget();
      ASSERT_NE(settings, nullptr);
      ASSERT_EQ(settings->objectName(), "frmHCS301");
      testing::Named<QLineEdit>(*settings, "Edit2")->setText("2");
      testing::Named<QLineEdit>(*settings, "Edit3")->setText("1234");
      testing::Named<QLineEdit>(*settings, "Edit4")->setText("1");
      testing::Named<QRadioButton>(*settings, "RadioButton2")->click();  // decimal
      testing::Named<QCheckBox>(*settings, "CheckBox1")->setChecked(false);
      testing::Named<QPushButton>(*settings, "Button1")->click();
    });
    ui.ckbINC->click();
    EXPECT_TRUE(hcs.Hcs301On);
    ui.BtnProgram->click();
    EXPECT_TRUE(LastLine(d).starts_with(SuccessTimeStart())) << LastLine(d);
    // The chip should hold the buffer's words with just bytes 12 to 15 replaced, by the decimal
    // digits 1234 packed two to a byte.
    Bytes chip = words;
    for (std::size_t i = 0; i < 4; ++i) chip[12 + i] = Bytes{0x00, 0x00, 0x12, 0x34}[i];
    EXPECT_EQ(r.SocketZone(3, 24), chip);
    // After the success the counter has gone from 1234 to 1235, and the buffer already shows the
    // number for the next chip.
    EXPECT_EQ(hcs.Hcs301Data, 0x1235);
    EXPECT_EQ(serial(r.BufferZone(3)), (Bytes{0x00, 0x00, 0x12, 0x35}));

    r.InsertBlankChip();
    ui.BtnProgram->click();
    // The second chip gets the 1235 left by the first run, and the counter moves on to 1236.
    EXPECT_EQ(serial(r.SocketZone(3, 24)), (Bytes{0x00, 0x00, 0x12, 0x35}));
    EXPECT_EQ(hcs.Hcs301Data, 0x1236);
    ui.BtnCancel->click();
  }));
}

// A Program run whose boxes write nothing is a failure: no chip counted, no success.
TEST(ProgramDialog, AProgramThatWritesNothingFailsAndCountsNoChip) {
  ProgramRig r;
  r.Start("MICROCHIP", "HCS301", 8);
  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    // For this chip the box is the one that brings in data, the code box being disabled, so a
    // Program step without it has nothing to write.
    ui.ckbParameter1->setChecked(false);
    ui.edCNT->setText("4");
    ui.BtnProgram->click();
    EXPECT_EQ(LastLine(d), CategoryLine(kCategoryError, " " + Txt(T_NothingToProgram)));
    EXPECT_EQ(r.Light(), kLightFailed);
    // The count stays at the 4 set above: a run that wrote nothing must not pass for a programmed
    // chip.
    EXPECT_EQ(ui.edCNT->text(), "4");
    ui.BtnCancel->click();
  }));
  EXPECT_EQ(r.SocketZone(3, 24), Bytes(24, 0)) << "nothing reached the chip";
}

TEST(OperationCommands, ProgramIsOfferedWhereItsDialogExistsAndTheOthersWaitForTheirs) {
  // Declared before the rig, so it is in place when the window starts and is destroyed after the
  // window has gone.
  testing::FamilyCatalog catalog;  // with a PLD chip
  ASSERT_TRUE(catalog.ok) << catalog.error;
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnProgram")->isEnabled());
  EXPECT_TRUE(w.MenuItem("menuProgram")->isEnabled());
  EXPECT_EQ(w.MenuItem("menuProgram")->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(w.Operations().HasDialog(OperationDialog::Program));  // the automatic program's too
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnOneTouch")->isEnabled());
  for (const char* name : {"BtnRead", "BtnBlank", "BtnVerify", "BtnErase"})
    EXPECT_TRUE(testing::Named<QToolButton>(w, name)->isEnabled()) << name;
  // The batch wizard is registered too.
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnBatch")->isEnabled());
  EXPECT_TRUE(w.MenuItem("menuBatchProgram")->isEnabled());

  // The menu item opens the dialog in its button mode.
  int tag = 0;
  auto answer = testing::ModalAnswer::For<TfrmProgram>([&](TfrmProgram& d) {
    tag = d.Tag();
    d.reject();
  });
  // The menu item is triggered itself, since WithProgramDialog goes through the button's handler.
  w.MenuItem("menuProgram")->trigger();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_EQ(tag, kTagProgram);

  // A PLD chip has a program dialog of its own.
  ASSERT_EQ(w.SelectChip("LATTICE", "GAL16V8D"), 1);
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnProgram")->isEnabled());
  EXPECT_TRUE(w.MenuItem("menuProgram")->isEnabled());
  // Waits for the other dialog class, so answered() is 1 just when the command chose the PLD
  // dialog for this chip.
  auto pld = testing::ModalAnswer::For<TfrmProgramPLD>([](TfrmProgramPLD& d) { d.reject(); });
  EXPECT_TRUE(w.Operations().Run(OperationCommand::Program));
  EXPECT_EQ(pld->answered(), 1);
}

TEST(OperationCommands, AutomaticProgramAsksFirstAndOpensTheAutomaticMode) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  // The answer to the warning has to be in place before the command runs, because the prompt is
  // answered from this list.
  r.rig.prompt.answers = {PromptAnswer::No};
  {
    // Counts modal dialogs while it lives. After a No there must be none, and the inner block ends
    // the watch before the second part opens some.
    testing::ModalWatch watch;
    EXPECT_FALSE(w.Operations().Run(OperationCommand::AutoProgram));
    EXPECT_EQ(watch.seen(), 0);
  }
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  const auto& box = r.rig.prompt.asked[0];
  EXPECT_EQ(box.title, Msg(S_Warning));
  EXPECT_EQ(box.buttons, PromptButtons::YesNoDefaultNo) << "Yes programs over the chip: Enter answers No";
  EXPECT_EQ(box.icon, PromptIcon::Warning);
  // The text is compared whole, in order and with its line breaks, since it is what the user reads
  // before a chip is overwritten.
  EXPECT_EQ(box.text, Msg(S_Warning) + "\n\r" + Msg(S_AutoProgramWarning1_1) + "\n\r" + Msg(S_AutoProgramWarning1_2) +
                          "\n\r" + Msg(S_AutoProgramWarning2_1) + "\n\r" + Msg(S_AutoProgramWarning2_2) +
                          "\n\r\n\r" + Msg(S_AutoProgramConfirm));
  // The second round answers Yes. The automatic command then asks for the operation list as well,
  // which WithProgramDialog leaves unchanged.
  r.rig.prompt.answers = {PromptAnswer::Yes};
  int tag = 0;
  ASSERT_TRUE(r.WithProgramDialog(
      [&](TfrmProgram& d) {
        const testing::ProgramControls ui(d);
        tag = d.Tag();
        EXPECT_TRUE(ui.BtnProgram->isHidden());
        EXPECT_FALSE(ui.BtnAutoRun->isHidden());
        EXPECT_FALSE(ui.BtnAutoRun->isEnabled()) << "the mode starts at once";
        EXPECT_TRUE(d.AutoRunTimer().Active());
        // The exit button works in two steps here: the first press ends the automatic mode and
        // frees the run button, the second closes the dialog.
        ui.BtnCancel->click();  // leaves the mode
        EXPECT_TRUE(ui.BtnAutoRun->isEnabled());
        ui.BtnCancel->click();  // closes
      },
      true));
  EXPECT_EQ(tag, kTagAutoProgram);
}

TEST(ProgramDialog, WideCaptionsFitAndTheSerialNumberDialogsToo) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  ASSERT_TRUE(r.WithProgramDialog([](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d, "program-dialog-wide"));
    // The status line sits on the dialog's bottom edge, framed in the dialogs' line colour.
    EXPECT_EQ(ui.HintBar1->geometry().bottom(), d.rect().bottom());
    EXPECT_EQ(ui.HintBar1->clLineColor(), 4079166);
    ui.BtnCancel->click();
  }));
  // Built straight from its host data; the fit of its captions can be checked without opening it
  // through a command.
  TfrmAutoInc serialNumbers(w.SerialNumbers().DialogHost(), &w);
  EXPECT_TRUE(testing::CaptionsFitWhenWide(serialNumbers, "serial-number-dialog-wide"));
}

}  // namespace
}  // namespace fb
