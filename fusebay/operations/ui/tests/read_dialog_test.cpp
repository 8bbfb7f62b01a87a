// The read/blank/verify dialog on the simulated programmer: each mode's face, a read, a blank
// check with its report in the result window, verify with word differences, the ID check,
// cancelling and closing during a run, power-on failures, chips powered once, the parameter boxes
// from a chip's configuration items (read and verified), and the result window's file.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <tuple>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/memory_chip_dialogs.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/operations/read_report.h"
#include "fusebay/operations/ui/frm_read_pld.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

namespace fb {
namespace {

using testing::Bytes;
using testing::ErrorLineStart;
using testing::kLightEnded;
using testing::kLightFailed;
using testing::kLightRunning;
using testing::ModalAnswer;
using testing::Named;
using testing::ReadDialogRig;

constexpr int kRead = 82, kBlank = 66, kVerify = 86;

std::string Status(const std::string& text) { return CategoryLine(kCategoryStatus, " " + text); }
std::string Red(const std::string& text) { return CategoryLine(kCategoryError, " " + text); }
std::string TimeStart() { return CategoryLine(kCategorySuccess, Msg(S_Time)); }

std::string SecondLast(const THintBar& bar) {
  const std::vector<std::string> lines = testing::Lines(bar);
  return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
}

// Presses the dialog's exit button once its read has started.
void ExitWhenReading(TfrmRead& d) {
  auto* timer = new QTimer(&d);
  QObject::connect(timer, &QTimer::timeout, &d, [&d, timer] {
    if (testing::LastLine(*Named<THintBar>(d, "HintBar1")) != Status(Msg(S_Reading))) return;
    timer->stop();
    EXPECT_TRUE(d.Running());
    EXPECT_FALSE(Named<QPushButton>(d, "BtnRead")->isEnabled());
    EXPECT_FALSE(Named<QWidget>(d, "pnlRead")->isEnabled());
    Named<QPushButton>(d, "Button2")->click();
    EXPECT_TRUE(d.isVisible()) << "the exit button only cancels a run";
  });
  timer->start(0);
}

Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes v(n);
  unsigned x = seed;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

Bytes Words14(std::size_t bytes, unsigned seed) {
  Bytes data = Pattern(bytes, seed);
  for (std::size_t i = 0; i < data.size(); i += 2) data[i] &= 0x3F;
  return data;
}

TEST(ReadDialog, EachModeShowsItsCaptionsBoxesAndFirstLine) {
  struct Row {
    int tag;
    MsgId caption, range, overResult;
    const char* operation;
    const char* mnemonic;  // the run button's, after its caption
  } rows[] = {{kRead, S_ReadCaption, S_ReadRange, S_ReadCaption, "Read", "(&R)"},
              {kBlank, S_BlankCaption, S_BlankRange, S_DisplayBlankResult, "Blank", "(&B)"},
              {kVerify, S_VerifyCaption, S_VerifyRange, S_DisplayVerifyResult, "Verify", "(&V)"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    ReadDialogRig r;
    TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
    bool shown = r.WithReadDialog(row.tag, [&](TfrmRead& d) {
      EXPECT_EQ(d.windowTitle().toStdString(), Msg(row.caption));
      EXPECT_EQ(Named<QPushButton>(d, "BtnRead")->text().toStdString(), Msg(row.caption) + row.mnemonic);
      EXPECT_EQ(Named<QPushButton>(d, "Button2")->text().toStdString(), "退 出(&E)");
      EXPECT_EQ(Named<QGroupBox>(d, "grbRange")->title().toStdString(), Msg(row.range));
      EXPECT_EQ(Named<QCheckBox>(d, "ckbOverResult")->isHidden(), row.tag == kRead);
      if (row.tag != kRead) {
        EXPECT_EQ(Named<QCheckBox>(d, "ckbOverResult")->text().toStdString(), Msg(row.overResult));
      }
      EXPECT_EQ(testing::FirstLine(*Named<THintBar>(d, "HintBar1")), std::string("操作|Read ID -> ") + row.operation);
      EXPECT_EQ(Named<QCheckBox>(d, "ckbCode")->text().toStdString(), w.pBasicInfo()->Zone[0].Name);
      EXPECT_EQ(Named<QLineEdit>(d, "edBgnAdr")->text(), "00000000");
      EXPECT_EQ(Named<QLineEdit>(d, "edEndAdr")->text(), "00001FFF");
      EXPECT_TRUE(Named<QCheckBox>(d, "ckbSound")->isChecked()) << "the chip's default";
      EXPECT_TRUE(Named<QCheckBox>(d, "ckbParameter1")->isHidden()) << "zone 3 of this chip is write-only";
      // Without the ID check the first line names the operation alone.
      Named<QCheckBox>(d, "ckbVerifyChipID")->click();
      EXPECT_EQ(testing::FirstLine(*Named<THintBar>(d, "HintBar1")), std::string("操作|") + row.operation);
      testing::SaveShot(d, std::string("frmRead-") + row.operation);
      Named<QPushButton>(d, "Button2")->click();
    });
    EXPECT_TRUE(shown);
  }
  // A chip that cannot read its ID hides the box and runs no ID check.
  ReadDialogRig r;
  r.Start("ATMEL", "AT24C02", 8);
  r.WithReadDialog(kRead, [&](TfrmRead& d) {
    EXPECT_TRUE(Named<QCheckBox>(d, "ckbVerifyChipID")->isHidden());
    EXPECT_FALSE(Named<QCheckBox>(d, "ckbVerifyChipID")->isChecked());
    EXPECT_EQ(testing::FirstLine(*Named<THintBar>(d, "HintBar1")), "操作|Read");
    Named<QPushButton>(d, "Button2")->click();
  });
}

TEST(ReadDialog, ReadsTheChipIntoTheBuffer) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("MICROCHIP", "PIC16F628A", 18);
  const Bytes code = Words14(0x1000, 4);
  const Bytes data = Pattern(0x80, 8);
  r.SocketWrite(0, 0, code);
  r.SocketWrite(1, 0, data);
  bool shown = r.WithReadDialog(kRead, [&](TfrmRead& d) {
    EXPECT_FALSE(Named<QCheckBox>(d, "ckbParameter1")->isHidden());
    EXPECT_EQ(Named<QCheckBox>(d, "ckbParameter1")->text().toStdString(), w.pBasicInfo()->Zone[1].Name);
    EXPECT_EQ(Named<QCheckBox>(d, "ckbParameter1")->property("Tag").toUInt(), kTagZone1);
    Named<QCheckBox>(d, "ckbSound")->setChecked(true);
    const int buzzes = r.Buzzes();
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(r.BufferZone(0), code);
    EXPECT_EQ(r.BufferZone(1), data);
    EXPECT_EQ(SecondLast(*Named<THintBar>(d, "HintBar1")), Status(Msg(S_ReadOK)));
    EXPECT_TRUE(testing::LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(TimeStart()));
    EXPECT_EQ(r.Light(), kLightEnded);
    EXPECT_EQ(r.Buzzes(), buzzes + 1);
    EXPECT_EQ(Named<TProBar>(d, "ProgressBar")->Progress(), Named<TProBar>(d, "ProgressBar")->MaxValue());
    EXPECT_TRUE(Named<QPushButton>(d, "BtnRead")->isEnabled());
    EXPECT_TRUE(Named<QWidget>(d, "pnlRead")->isEnabled());
    EXPECT_FALSE(d.EroTimer.Active());

    // A word range: 0x10..0x1F words are bytes 0x20..0x3F.
    Named<QLineEdit>(d, "edBgnAdr")->setText("10");
    Named<QLineEdit>(d, "edEndAdr")->setText("1F");
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(d.Run().RangeStart, 0x20u);
    EXPECT_EQ(d.Run().RangeLength, 0x20u);
    Named<QPushButton>(d, "Button2")->click();
  });
  EXPECT_TRUE(shown);
}

// A range past the chip's end is read as cut, and the line that says so is still in view when the
// read ends, after the ID check, in either language.
TEST(ReadDialog, TheRangeCutLineIsInViewWhenTheReadEnds) {
  for (const char* language : {"cnsVersion", "enVersion"}) {
    SCOPED_TRACE(language);
    ReadDialogRig r;
    TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
    w.MenuItem(language)->trigger();
    EXPECT_TRUE(r.WithReadDialog(kRead, [&](TfrmRead& d) {
      ASSERT_TRUE(Named<QCheckBox>(d, "ckbVerifyChipID")->isChecked());
      Named<QLineEdit>(d, "edBgnAdr")->setText("1000");
      Named<QLineEdit>(d, "edEndAdr")->setText("3FFFF");
      Named<QPushButton>(d, "BtnRead")->click();
      const THintBar& bar = *Named<THintBar>(d, "HintBar1");
      EXPECT_TRUE(testing::LastLine(bar).starts_with(TimeStart()));
      const std::string cut = Status(Txt(T_RangeCut, {"00001000", "00001FFF"}));
      std::vector<std::string> shown;
      for (const auto& row : bar.RowsInView()) shown.push_back(row.text);
      EXPECT_NE(std::find(shown.begin(), shown.end(), cut), shown.end()) << cut;
      Named<QPushButton>(d, "Button2")->click();
    }));
    w.MenuItem("cnsVersion")->trigger();
  }
}

// A NAND chip read with its spare area, the programmer pulled at each transfer in turn: wherever the
// pull comes (between the zones, at the last power-off), the line says the link was lost and the link
// light shows it; never "Power-off failed." over a programmer that is gone.
TEST(ReadDialog, ANandReadWithTheProgrammerPulledAtAnyTransferSaysTheLinkIsLost) {
  sim::UnitConfig matching;
  matching.socketMode = sim::SocketMode::Match;
  ReadDialogRig r({matching});
  TfrmMain& w = r.rig.Start();
  {
    testing::ModalWatch notices;
    ASSERT_EQ(w.SelectChip("SAMSUNG", "K9F1G08U0D"), 1);
  }
  // One read, the programmer pulled at transfer n: its lines and the transfers it left undone.
  auto readPulledAt = [&](int n) {
    r.unit().ArmFaults([n](sim::Faults& f) { f.unplugAtTransfer = n; });
    std::vector<std::string> lines;
    int mark = 0;
    EXPECT_TRUE(r.WithReadDialog(kRead, [&](TfrmRead& d) {
      EXPECT_TRUE(Named<QCheckBox>(d, "ckbParameter1")->isChecked()) << "the spare area";
      Named<QLineEdit>(d, "edEndAdr")->setText("7FF");
      Named<QPushButton>(d, "BtnRead")->click();
      lines = testing::Lines(*Named<THintBar>(d, "HintBar1"));
      mark = w.Links().LinkMark();
      Named<QPushButton>(d, "Button2")->click();
    }));
    const int left = r.unit().CurrentFaults().unplugAtTransfer;
    r.unit().ArmFaults([](sim::Faults& f) { f.unplugAtTransfer = 0; });
    r.unit().Replug();
    EXPECT_EQ(w.pBasicComm()->Resync(), ec::Ok);
    return std::tuple(lines, mark, left);
  };
  constexpr int kFar = 1 << 30;
  const auto [whole, wholeMark, left] = readPulledAt(kFar);
  ASSERT_TRUE(testing::Succeeded(whole));
  const int transfers = kFar - left;
  for (int n = 1; n <= transfers; ++n) {
    SCOPED_TRACE("pulled at transfer " + std::to_string(n) + " of " + std::to_string(transfers));
    const auto [lines, mark, notReached] = readPulledAt(n);
    ASSERT_EQ(notReached, 0) << "the pull came after the read";
    EXPECT_EQ(lines.back(), Red(Msg(S_elCommunication)));
    EXPECT_EQ(mark, 'E');
  }
}

// Program with the lock byte and Protect at the end, then Read: the chip locks only as the lock
// mode says, so without protection, or with only MOVC locked, the read gets the code back, and
// with verify disabled it gets the blank answer of a locked chip.
TEST(ReadDialog, AfterProtectTheChipReadsAsItsLockModeSays) {
  struct Row {
    const char* mode;
    std::uint8_t lockByte;
    bool readable;
  } rows[] = {{"no protection", 0xFF, true}, {"MOVC disabled", 0xFE, true}, {"verify disabled", 0xFC, false}};
  ReadDialogRig r;
  r.Start("ATMEL", "AT89S52", 40);
  const Bytes data = r.FillBuffer(5);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    r.SetBuffer(3, {row.lockByte});
    ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
      const testing::ProgramControls ui(d);
      ASSERT_EQ(testing::FirstLine(d), "操作|Erase -> Read ID -> Program -> Verify -> Protect");
      // The lock byte's box: the configuration item of the chip's form.
      for (QCheckBox* b : {ui.ckbParameter1, ui.ckbParameter2, ui.ckbParameter3, ui.ckbParameter4})
        b->setChecked(!b->isHidden());
      ui.BtnProgram->click();
      EXPECT_TRUE(testing::LastLine(d).starts_with(TimeStart())) << testing::LastLine(d);
      ui.BtnCancel->click();
    }));
    ASSERT_EQ(r.SocketZone(3, 1), Bytes{row.lockByte}) << "the lock byte reached the chip";
    // The run left the buffer read-only; made editable again, as the Edit menu does.
    testing::HexView(r.main()).SetReadOnly(false);
    r.SetBuffer(0, Bytes(data.size(), 0x00));
    ASSERT_TRUE(r.WithReadDialog(kRead, [&](TfrmRead& d) {
      Named<QPushButton>(d, "BtnRead")->click();
      EXPECT_EQ(SecondLast(*Named<THintBar>(d, "HintBar1")), Status(Msg(S_ReadOK)));
      Named<QPushButton>(d, "Button2")->click();
    }));
    EXPECT_EQ(r.BufferZone(0), row.readable ? data : Bytes(data.size(), 0xFF));
  }
}

TEST(ReadDialog, ABlankCheckToTheEndShowsItsReportThenFails) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT27C010", 32);
  r.unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Set(0x1234, 0x5A); });
  bool reported = false;
  bool shown = r.WithReadDialog(kBlank, [&](TfrmRead& d) {
    ASSERT_FALSE(Named<QCheckBox>(d, "ckbOverResult")->isHidden());
    Named<QCheckBox>(d, "ckbOverResult")->setChecked(true);
    Named<QLineEdit>(d, "edBgnAdr")->setText("1000");
    Named<QLineEdit>(d, "edEndAdr")->setText("1FFF");
    QTest::mouseClick(Named<QLabel>(d, "ImageBeep"), Qt::LeftButton);
    const bool sound = Named<QCheckBox>(d, "ckbSound")->isChecked();
    auto result = ModalAnswer::For<TfrmResult>([&](TfrmResult& window) {
      reported = true;
      EXPECT_TRUE(d.isHidden()) << "the dialog steps aside for the report";
      const QStringList lines = testing::Named<QPlainTextEdit>(window, "txtResult")->toPlainText().split('\n');
      ASSERT_EQ(lines.size(), 5);
      EXPECT_EQ(lines[3].toStdString(), "    00001234      5A");
      EXPECT_EQ(window.ResultText().count("\r\n"), 4);
      testing::SaveShot(window, "frmResult-blank");
      QTest::keyClick(&window, Qt::Key_Escape);
    });
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_FALSE(d.isHidden());
    // Back with the states it had before the report.
    EXPECT_EQ(Named<QLineEdit>(d, "edBgnAdr")->text(), "1000");
    EXPECT_EQ(Named<QLineEdit>(d, "edEndAdr")->text(), "1FFF");
    EXPECT_EQ(Named<QCheckBox>(d, "ckbSound")->isChecked(), sound);
    EXPECT_TRUE(Named<QCheckBox>(d, "ckbOverResult")->isChecked());
    // Differences fail the run.
    EXPECT_EQ(testing::LastLine(*Named<THintBar>(d, "HintBar1")), Red(Msg(S_NotBlank) + "代码区(0x00001234: 0x5A)"));
    EXPECT_EQ(testing::LastColour(*Named<THintBar>(d, "HintBar1")), clRed);
    EXPECT_EQ(r.Light(), kLightFailed);
    EXPECT_TRUE(d.EroTimer.Active());
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(reported);
}

TEST(ReadDialog, VerifyPassesOrNamesTheWordOfTheFirstDifference) {
  ReadDialogRig r;
  r.Start("MICROCHIP", "PIC16F628A", 18);
  const Bytes code = Words14(0x1000, 6);
  r.SocketWrite(0, 0, code);
  Bytes buffer = code;
  r.SetBuffer(0, buffer);
  bool shown = r.WithReadDialog(kVerify, [&](TfrmRead& d) {
    Named<QCheckBox>(d, "ckbOverResult")->setChecked(false);
    Named<QCheckBox>(d, "ckbParameter1")->setChecked(false);
    Named<QCheckBox>(d, "ckbSound")->setChecked(true);
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(SecondLast(*Named<THintBar>(d, "HintBar1")), Status(Msg(S_VerifyOK))) << testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    EXPECT_EQ(r.Light(), kLightEnded);

    buffer[0x21] ^= 0x01;
    r.SetBuffer(0, buffer);
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(testing::LastLine(*Named<THintBar>(d, "HintBar1")),
              Red(Msg(S_VerifyNotPass) + "代码区(0x00000010L: 0x" + QString::asprintf("%02X", code[0x21]).toStdString() +
                  "/ 0x" + QString::asprintf("%02X", buffer[0x21]).toStdString() + ")"));
    EXPECT_EQ(r.Light(), kLightFailed);
    const int buzzes = r.Buzzes();
    d.EroTimer.Fire();
    EXPECT_EQ(r.Buzzes(), buzzes + 1) << "the error sound, once";
    EXPECT_FALSE(d.EroTimer.Active());

    // Run to the end: the report lists every difference, word by word.
    buffer[0x40] ^= 0x02;
    r.SetBuffer(0, buffer);
    Named<QCheckBox>(d, "ckbOverResult")->setChecked(true);
    auto result = ModalAnswer::For<TfrmResult>([&](TfrmResult& window) {
      const QStringList lines = testing::Named<QPlainTextEdit>(window, "txtResult")->toPlainText().split('\n');
      ASSERT_GE(lines.size(), 5);
      EXPECT_EQ(lines[3].toStdString(), "    00000010L     " + QString::asprintf("%02X", code[0x21]).toStdString() +
                                            "           " + QString::asprintf("%02X", buffer[0x21]).toStdString());
      EXPECT_TRUE(lines[4].startsWith("    00000020H     "));
      testing::SaveShot(window, "frmResult-verify");
      testing::Named<QPushButton>(window, "BtnClose")->click();
    });
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(result->answered(), 1);
    EXPECT_EQ(r.Light(), kLightFailed);
    Named<QPushButton>(d, "Button2")->click();
  });
  EXPECT_TRUE(shown);
}

TEST(ReadDialog, EveryFailureHasItsRedLineAndErrorSound) {
  struct Case {
    const char* what;
    bool checkId;
    std::function<void(ReadDialogRig&)> arrange;
    std::string line;
  } cases[] = {
      {"another chip's ID", true,
       [](ReadDialogRig& r) {
         r.Behave([](sim::Descriptor& d) { d.idCheckAtPowerOn = false; });
         r.unit().UpdateState([](sim::UnitState& s) { s.socket.id = {0x1E, 0x77, 0x06}; });
       },
       Red(Msg(S_elID) + "(1E 77 06 / 1E 52 06).")},
      {"power-on refused", false,
       [](ReadDialogRig& r) { r.Behave([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); }); },
       Red(Msg(S_elPowerOn))},
      {"a chip powered once refuses its power-on", false,
       [](ReadDialogRig& r) {
         r.main().Context().state->ChipOptions.PowerOnlyOneTime = true;
         r.Behave([](sim::Descriptor& d) { d.replies.push_back({sim::Role::PowerOn, 0xE1, {}}); });
       },
       Red(Msg(S_elPowerOn))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadDialogRig r;
    r.Start("ATMEL", "AT89S52", 40);
    c.arrange(r);
    r.WithReadDialog(kRead, [&](TfrmRead& d) {
      Named<QCheckBox>(d, "ckbVerifyChipID")->setChecked(c.checkId);
      Named<QPushButton>(d, "BtnRead")->click();
      EXPECT_EQ(testing::LastLine(*Named<THintBar>(d, "HintBar1")), c.line);
      EXPECT_EQ(testing::LastColour(*Named<THintBar>(d, "HintBar1")), clRed);
      EXPECT_EQ(r.Light(), kLightFailed);
      EXPECT_TRUE(d.EroTimer.Active());
      EXPECT_FALSE(r.unit().State().chipPowered);
      Named<QPushButton>(d, "Button2")->click();
    });
  }
}

TEST(ReadDialog, AChipPoweredOnceIsReadUnderOneForcedPowerOn) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  w.Context().state->ChipOptions.PowerOnlyOneTime = true;
  const Bytes data = Pattern(0x20000, 5);
  r.SocketWrite(0, 0, data);
  r.WithReadDialog(kRead, [&](TfrmRead& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_TRUE(testing::LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(TimeStart())) << testing::LastLine(*Named<THintBar>(d, "HintBar1"));
    EXPECT_EQ(r.BufferZone(0), data);
    EXPECT_FALSE(r.unit().State().chipPowered);
    Named<QPushButton>(d, "Button2")->click();
  });
}

TEST(ReadDialog, TheExitButtonCancelsARunAndACloseWaitsForItsEnd) {
  ReadDialogRig r;
  r.Start("ATMEL", "AT27C010", 32);
  bool shown = r.WithReadDialog(kRead, [&](TfrmRead& d) {
    // Pressed while the read runs: the link's loop stops.
    ExitWhenReading(d);
    const int buzzes = r.Buzzes();
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_EQ(testing::LastLine(*Named<THintBar>(d, "HintBar1")), Status(Msg(S_elUserCancel)));
    EXPECT_FALSE(d.EroTimer.Active()) << "no error sound after a cancellation";
    EXPECT_EQ(r.Light(), kLightRunning);
    EXPECT_EQ(r.Buzzes(), buzzes);
    EXPECT_TRUE(d.isVisible());

    // Escape during the next run: the run goes on, the dialog closes when it has ended.
    QTimer::singleShot(0, &d, [&] {
      QTest::keyClick(&d, Qt::Key_Escape);
      EXPECT_TRUE(d.isVisible());
      EXPECT_TRUE(d.ClosePending());
    });
    Named<QPushButton>(d, "BtnRead")->click();
    EXPECT_TRUE(testing::LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(TimeStart())) << "the run was not stopped";
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_TRUE(shown);
}

std::vector<std::string> ShownParameterCaptions(TfrmRead& d) {
  std::vector<std::string> out;
  for (const char* name : {"ckbParameter1", "ckbParameter2", "ckbParameter3", "ckbParameter4"})
    if (const auto* b = Named<QCheckBox>(d, name); !b->isHidden()) out.push_back(b->text().toStdString());
  return out;
}

// Access codes the shipped configuration files do not all use: the dialog is given the items.
TEST(ReadDialog, ParameterBoxesFollowEachItemsAccess) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("MICROCHIP", "PIC16F628A", 18);
  // Access in bits 4 to 7: 1 everywhere, 2 read and blank only, 3 verify and blank only, 0 never.
  const std::vector<ConfigParameterItem> items = {
      {"10", "Fuse", 0, 2, true}, {"20", "ReadOnly", 2, 2, true}, {"30", "VerifyOnly", 4, 2, true}, {"0", "Never", 6, 2, true}};
  auto withBoxes = [&](int tag, const std::vector<ConfigParameterItem>& given, const std::function<void(TfrmRead&)>& look) {
    ReadDialogHost host = w.MemoryChips().ReadHost();
    host.configItems = [given] { return given; };
    TfrmRead d(host, &w);
    d.setProperty("Tag", tag);
    d.show();
    look(d);
    d.reject();
  };
  const std::string data = w.pBasicInfo()->Zone[1].Name;
  withBoxes(kRead, items, [&](TfrmRead& d) {
    EXPECT_EQ(ShownParameterCaptions(d), (std::vector<std::string>{data, "Fuse", "ReadOnly"}));
    EXPECT_EQ(Named<QCheckBox>(d, "ckbParameter3")->property("Tag").toUInt(), kTagConfigItem + 2 * 4096 + 2);
    EXPECT_EQ(Named<QCheckBox>(d, "ckbParameter3")->property("Hint").toString(), "20");
  });
  withBoxes(kVerify, items, [&](TfrmRead& d) {
    EXPECT_EQ(ShownParameterCaptions(d), (std::vector<std::string>{data, "Fuse", "VerifyOnly"}));
  });
  withBoxes(kBlank, items, [&](TfrmRead& d) {
    EXPECT_EQ(ShownParameterCaptions(d), (std::vector<std::string>{data})) << "a blank check shows no configuration item";
  });

  // A write-only zone gets no box; zone 2 alone takes the first; a fifth range finds none.
  CBasicInfo& chip = *w.pBasicInfo();
  chip.Zone[1].Option = "WriteOnly";
  chip.Zone[2] = chip.Zone[1];
  chip.Zone[2].Option.clear();
  chip.Zone[2].Name = "Data2";
  withBoxes(kRead, items, [&](TfrmRead& d) {
    EXPECT_EQ(ShownParameterCaptions(d), (std::vector<std::string>{"Data2", "Fuse", "ReadOnly"}));
    EXPECT_EQ(Named<QCheckBox>(d, "ckbParameter1")->property("Tag").toUInt(), kTagZone2);
  });
  chip.Zone[1].Option.clear();
  r.rig.prompt.asked.clear();
  const std::vector<ConfigParameterItem> five = {{"10", "A", 0, 1, true}, {"10", "B", 1, 1, true}, {"10", "C", 2, 1, true}};
  withBoxes(kRead, five, [&](TfrmRead& d) { EXPECT_EQ(ShownParameterCaptions(d).size(), 4u); });
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Txt(T_TooManyConfigItems));
}

// The window's read command offers the items of the chip's configuration form: read fills them
// into zone 3 and verify compares them, so a changed configuration byte or word fails the verify;
// an item the form does not verify (a user ID, a device ID) may differ.
TEST(ReadDialog, TheChipsConfigurationItemsAreReadAndVerified) {
  const std::string kZone1 = "(zone 1)";  // the box of the chip's zone 1, by the zone's name
  struct Change {
    const char* what;
    std::size_t at;  // byte of zone 3 changed in the buffer; past the end: none
    bool passes;
    const char* where = "";  // how the failure names the place: the chip's address of the byte
  };
  struct Case {
    const char *maker, *chip;
    int pins;
    bool withCode;  // the chip holds a byte pattern in zone 0
    Bytes options;  // the chip's zone 3
    std::vector<std::string> read, verify;
    std::vector<Change> changes;
  } cases[] = {
      {"FUSEBAY", "FB8C05", 8, true, {0x05, 0xFF, 0xFF, 0x02, 0x11, 0x22, 0x33, 0x44},
       {"选项字节", "校准值"}, {"选项字节", "校准值"},
       {{"as read", 99, true}, {"option byte changed", 0, false, "(0x00000000: 0x"},
        {"calibration changed", 3, false, "(0x00000003: 0x"}, {"user ID changed", 4, true}}},
      // Eight 14-bit words: four ID words, two reserved, the device ID, the configuration word.
      {"MICROCHIP", "PIC16F628A", 18, false,
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x3F, 0xFF, 0x3F, 0xFF, 0x10, 0x66, 0x3F, 0x62},
       {kZone1, "ID字", "器件ID", "配置字"}, {kZone1, "ID字", "配置字"},
       {{"as read", 99, true}, {"configuration word changed", 15, false, "(0x00002007L: 0x"},
        {"ID word changed", 3, false, "(0x00002001L: 0x"}, {"device ID changed", 13, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    ReadDialogRig r;
    TfrmMain& w = r.Start(c.maker, c.chip, c.pins);
    auto captions = [&](std::vector<std::string> shown) {
      for (std::string& caption : shown)
        if (caption == kZone1) caption = w.pBasicInfo()->Zone[1].Name;
      return shown;
    };
    const Bytes code = Pattern(0x800, 3);
    if (c.withCode) r.SocketWrite(0, 0, code);
    r.SocketWrite(3, 0, c.options);
    r.WithReadDialog(kRead, [&](TfrmRead& d) {
      EXPECT_EQ(ShownParameterCaptions(d), captions(c.read));
      Named<QPushButton>(d, "BtnRead")->click();
      EXPECT_TRUE(testing::LastLine(*Named<THintBar>(d, "HintBar1")).starts_with(TimeStart()))
          << testing::LastLine(*Named<THintBar>(d, "HintBar1"));
      Named<QPushButton>(d, "Button2")->click();
    });
    const Bytes zone3 = r.BufferZone(3);
    ASSERT_EQ(zone3.size(), c.options.size());
    for (const Change& change : c.changes) {
      if (!change.passes) {
        EXPECT_EQ(zone3[change.at], c.options[change.at]) << change.what;
      }
    }
    if (c.withCode) {
      EXPECT_EQ(r.BufferZone(0), code);
    }

    for (const Change& change : c.changes) {
      SCOPED_TRACE(change.what);
      Bytes buffer = zone3;
      if (change.at < buffer.size()) buffer[change.at] ^= 0x01;
      r.SetBuffer(3, buffer);
      r.WithReadDialog(kVerify, [&](TfrmRead& d) {
        EXPECT_EQ(ShownParameterCaptions(d), captions(c.verify));
        Named<QCheckBox>(d, "ckbOverResult")->setChecked(false);
        Named<QPushButton>(d, "BtnRead")->click();
        const std::string last = testing::LastLine(*Named<THintBar>(d, "HintBar1"));
        if (change.passes) {
          EXPECT_EQ(SecondLast(*Named<THintBar>(d, "HintBar1")), Status(Msg(S_VerifyOK))) << last;
          EXPECT_EQ(r.Light(), kLightEnded);
        } else {
          EXPECT_TRUE(last.starts_with(Red(Msg(S_VerifyNotPass) + ZoneName(w.pBasicInfo()->Zone[3].Name) + change.where)))
              << last;
          EXPECT_EQ(r.Light(), kLightFailed);
        }
        Named<QPushButton>(d, "Button2")->click();
      });
    }
  }
}

TEST(ReadDialog, TheReportIsSavedAsTextThatReadsBackLineForLine) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  const std::filesystem::path folder = testing::FreshTestFolder("report");
  TfrmResult window(w.Context());
  const std::vector<std::string> lines = {" =============== 代码区 =============== ", "", "    00000010      5A", ""};
  window.SetResultText(QString::fromStdString(JoinReportLines(lines)));
  window.show();
  window.SetFileChooser([&] { return QString::fromStdString((folder / "report.txt").string()); });
  testing::Named<QPushButton>(window, "BtnSave")->click();
  std::ifstream in(folder / "report.txt", std::ios::binary);
  std::vector<std::string> read;
  for (std::string line; std::getline(in, line);) {
    ASSERT_TRUE(line.ends_with('\r')) << "CR LF line ends";
    line.pop_back();
    read.push_back(line);
  }
  EXPECT_EQ(read, lines);

  // A file that cannot be written is said; the report stays.
  r.rig.prompt.asked.clear();
  window.SetFileChooser([&] { return QString::fromStdString((folder / "missing" / "report.txt").string()); });
  testing::Named<QPushButton>(window, "BtnSave")->click();
  EXPECT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.updatesEnabled());
  EXPECT_TRUE(testing::Named<QPlainTextEdit>(window, "txtResult")->toPlainText().contains("00000010"));
  window.close();
}

// Undo puts back only what was typed since the buffer last took bytes from elsewhere, and the
// checksum label follows each byte it puts back: after a fill, a paste or a read of a master chip
// there is nothing to undo, and Program gets what the buffer shows.
TEST(ReadDialog, UndoPutsBackOnlyTypingSinceTheBufferLastTookOtherBytes) {
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  THexEditCtrl& hex = testing::HexView(w);
  const std::filesystem::path folder = testing::FreshTestFolder("undo");
  std::ofstream(folder / "file.hex", std::ios::binary) << testing::IntelHex(Pattern(0x100, 3));
  ASSERT_NO_FATAL_FAILURE(testing::LoadAsShown([&] { w.Loading().OpenDataFile(); }, folder / "file.hex"));
  auto label = [&] {
    w.Display().FlushCheckSum();
    return Named<QLabel>(w, "lblAddSum")->text().toStdString();
  };
  auto sum = [&] {
    std::string text;
    hex.GetCheckSum(w.State().Settings.CheckSumZones.data(), w.State().Settings.CheckSumIncludeSN, text);
    return Msg(S_CheckSum) + text;
  };
  auto typeAtZero = [&] {
    hex.MakeVisible(0, 0);
    hex.setFocus();
    QTest::keyClick(&hex, Qt::Key_Home);  // the byte's first digit
    QTest::keyClicks(&hex, "ab");
    ASSERT_EQ(r.BufferZone(0)[0], 0xAB);
  };
  auto command = [&](const char* name) { w.MenuItem(name)->trigger(); };

  const Bytes opened = r.BufferZone(0);
  ASSERT_NO_FATAL_FAILURE(typeAtZero());
  EXPECT_EQ(label(), sum());
  command("menuUndo");
  command("menuUndo");
  EXPECT_EQ(r.BufferZone(0), opened);
  EXPECT_EQ(label(), sum()) << "the label follows the bytes put back";
  command("menuRedo");
  command("menuRedo");
  EXPECT_EQ(r.BufferZone(0)[0], 0xAB);
  EXPECT_EQ(label(), sum());

  r.SocketWrite(0, 0, Pattern(0x20000, 9));
  QApplication::clipboard()->setText("0x01,0x02");
  const struct {
    const char* name;
    std::function<void()> write;
  } writes[] = {
      {"a fill", [&] { command("N8"); }},
      {"a paste", [&] { command("menuPaste"); }},
      {"a read of the master chip", [&] { EXPECT_TRUE(testing::Succeeded(r.ReadThroughTheWindow())); }},
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(typeAtZero());
    c.write();
    const Bytes written = r.BufferZone(0);
    command("menuUndo");
    command("menuUndo");
    EXPECT_EQ(r.BufferZone(0), written);
    EXPECT_EQ(label(), sum());
  }
  EXPECT_EQ(r.BufferZone(0), r.SocketZone(0, 0x20000)) << "the buffer holds the master";

  // A buffer left read-only (as a run leaves it) is offered for editing before a paste, as
  // before a fill, instead of refusing it without a word.
  command("menuLockBuff");
  r.rig.prompt.asked.clear();
  r.rig.prompt.answers = {PromptAnswer::Yes};
  hex.MakeVisible(0, 0);
  command("menuPaste");
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_EQ(r.rig.prompt.asked[0].text, Msg(S_BuffLockedHint));
  EXPECT_EQ(testing::Slice(w, 0, 0, 2), (Bytes{0x01, 0x02}));
}

TEST(OperationCommands, ReadBlankVerifyAndEraseOpenTheMemoryChipDialogs) {
  testing::FamilyCatalog catalog;  // with a PLD chip
  ASSERT_TRUE(catalog.ok) << catalog.error;
  ReadDialogRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  struct Row {
    QToolButton* button;
    const char* item;
    Qt::Key key;
    int tag;
  } rows[] = {{Named<QToolButton>(w, "BtnRead"), "menuRead", Qt::Key_F4, kRead},
              {Named<QToolButton>(w, "BtnBlank"), "menuBlank", Qt::Key_F6, kBlank},
              {Named<QToolButton>(w, "BtnVerify"), "menuVerify", Qt::Key_F7, kVerify}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    EXPECT_TRUE(row.button->isEnabled());
    EXPECT_TRUE(w.MenuItem(row.item)->isEnabled());
    EXPECT_EQ(w.MenuItem(row.item)->shortcut(), QKeySequence(row.key));
    int tag = 0;
    auto answer = ModalAnswer::For<TfrmRead>([&](TfrmRead& d) {
      tag = d.Tag();
      EXPECT_TRUE(testing::FirstLine(*Named<THintBar>(d, "HintBar1")).starts_with("操作|")) << "the mode is named before showing";
      Named<QPushButton>(d, "Button2")->click();
    });
    row.button->click();
    EXPECT_EQ(answer->answered(), 1);
    EXPECT_EQ(tag, row.tag);
  }
  EXPECT_TRUE(Named<QToolButton>(w, "BtnErase")->isEnabled());
  EXPECT_EQ(w.MenuItem("menuErase")->shortcut(), QKeySequence(Qt::Key_F8));
  {
    auto answer = ModalAnswer::For<TfrmErase>(
        [](TfrmErase& d) { testing::Named<QPushButton>(d, "BtnClose")->click(); });
    w.MenuItem("menuErase")->trigger();
    EXPECT_EQ(answer->answered(), 1);
  }

  // A PLD chip reads, blank-checks and verifies in a dialog of its own; its erase is this one.
  ASSERT_EQ(w.SelectChip("LATTICE", "GAL16V8D"), 1);
  for (QToolButton* b : {Named<QToolButton>(w, "BtnRead"), Named<QToolButton>(w, "BtnBlank"), Named<QToolButton>(w, "BtnVerify")}) {
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    auto pld = ModalAnswer::For<TfrmReadPLD>([](TfrmReadPLD& d) { d.reject(); });
    b->click();
    EXPECT_EQ(pld->answered(), 1) << b->objectName().toStdString();
  }
  EXPECT_TRUE(Named<QToolButton>(w, "BtnErase")->isEnabled());
}

}  // namespace
}  // namespace fb
