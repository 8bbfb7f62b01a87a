// The one-touch production run on the simulated programmer, opened by the main window's command:
// chips one after another with their serial numbers, the failures with their red line, failed
// light and delayed beep, Exit during a run, the link's loss, over-current, and the boxes.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <fstream>

#include "base/messages.h"
#include "base/text.h"
#include "base/testing/test_folder.h"
#include "fusebay/controls/ui/line_memo.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/frm_one_touch.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb {
namespace {

using testing::Away;
using testing::Bytes;
using testing::ProgramRig;

// The two light values the tests compare with r.Light(). 4 is expected after a run without a
// failure and also after one the user cancelled; 2 only after a failed chip.
constexpr int kLightEnded = 4;
constexpr int kLightFailed = 2;

// Inherits the constructors of ProgramRig, so a test can start it plainly or hand it the units
// that a lost-programmer case needs.
struct OneTouchRig : ProgramRig {
  using ProgramRig::ProgramRig;
  // Opens the dialog through the main window's command and runs act while it is shown.
  bool WithOneTouch(const std::function<void(TfrmOneTouch&)>& act) {
    // The answer has to be in place before the click: the dialog opens inside click(), and act
    // runs there while it is up. By the time click() returns, act has finished and the dialog is
    // closed, so act must close it itself, by Exit, by reject() or by leaving during a run.
    auto answer = testing::ModalAnswer::For<TfrmOneTouch>([&](TfrmOneTouch& d) { act(d); });
    testing::Named<QToolButton>(main(), "BtnOneTouch")->click();
    // Exactly one dialog must have been answered. False means that it never opened or that it
    // opened more than once, so each caller asserts the result; without that, checks inside an act
    // that never ran would go unnoticed.
    return answer->answered() == 1;
  }
};

// The dialog's controls, by their form names.
struct OneTouchControls {
  // Looks the controls up once per opened dialog. The pointers belong to the dialog's widgets, so
  // the struct is made inside act and must not be kept after the dialog is gone. The initialisers
  // stand in the order of the members below, which is the order C++ uses anyway.
  explicit OneTouchControls(const TfrmOneTouch& d)
      : gbOperate(testing::Named<QGroupBox>(d, "gbOperate")),
        ckbID(testing::Named<QCheckBox>(d, "ckbID")),
        ckbBlank(testing::Named<QCheckBox>(d, "ckbBlank")),
        ckbProgram(testing::Named<QCheckBox>(d, "ckbProgram")),
        ckbVerify(testing::Named<QCheckBox>(d, "ckbVerify")),
        ckbINC(testing::Named<QCheckBox>(d, "ckbINC")),
        ckbSecret(testing::Named<QCheckBox>(d, "ckbSecret")),
        ckbSelectAll(testing::Named<QCheckBox>(d, "ckbSelectAll")),
        LineMemo(testing::Named<TLineMemo>(d, "LineMemo")),
        ProgressBar(testing::Named<TProBar>(d, "ProgressBar")),
        ImageBeep(testing::Named<QLabel>(d, "ImageBeep")),
        ckbSound(testing::Named<QCheckBox>(d, "ckbSound")),
        edCNT(testing::Named<QLineEdit>(d, "edCNT")),
        BtnRun(testing::Named<QPushButton>(d, "BtnRun")),
        BtnClose(testing::Named<QPushButton>(d, "BtnClose")),
        ckbCode(testing::Named<QCheckBox>(d, "ckbCode")) {}
  QGroupBox* gbOperate;
  QCheckBox* ckbID;
  QCheckBox* ckbBlank;
  QCheckBox* ckbProgram;
  QCheckBox* ckbVerify;
  QCheckBox* ckbINC;
  QCheckBox* ckbSecret;
  QCheckBox* ckbSelectAll;
  TLineMemo* LineMemo;
  TProBar* ProgressBar;
  // A label used as a button: a mouse click on it toggles ckbSound.
  QLabel* ImageBeep;
  QCheckBox* ckbSound;
  QLineEdit* edCNT;
  QPushButton* BtnRun;
  QPushButton* BtnClose;
  QCheckBox* ckbCode;
};

// Takes the log's texts from its first line and drops colour and flash. It copies them, so a
// result taken earlier does not follow the log when a later run adds lines.
std::vector<std::string> Texts(const TfrmOneTouch& d) {
  std::vector<std::string> out;
  const LineMemoModel& lines = testing::Named<TLineMemo>(d, "LineMemo")->Lines();
  for (std::size_t i = 0; i < lines.Count(); ++i) out.push_back(lines.At(i).text);
  return out;
}

// The log's lines after the first n.
std::vector<LineMemoModel::Line> LinesFrom(const TfrmOneTouch& d, std::size_t n) {
  // The lines are copied whole, with colour and flash, because the tests look at those too. When n
  // is not below the number of lines the result is empty, which is why callers check the size
  // before they index from the back.
  std::vector<LineMemoModel::Line> out;
  const LineMemoModel& lines = testing::Named<TLineMemo>(d, "LineMemo")->Lines();
  for (std::size_t i = n; i < lines.Count(); ++i) out.push_back(lines.At(i));
  return out;
}

// Compares whole lines, not parts of them: a line that merely contains the text does not count.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Also matches whole lines. As a run closes its lines with a "-", counting "-" tells how many runs
// have written to the log.
int Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// Follows the serial number through three runs. The buffer starts with 41 00 at 0x10, a good run
// programs that number and then steps it, so the chips get 41, 42 and 43 and the file is left with
// 44. Each round reads the chip itself, the light, the sound and the log.
TEST(OneTouch, ThreeChipsInARowEachWithItsSerialNumber) {
  OneTouchRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  const Bytes data = r.FillBuffer(31);
  const auto file = testing::FreshTestFolder("one-touch-sn") / "serial.bin";
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.InitFile = file.string();
  // The number takes the two bytes 0x10 and 0x11 of zone 0 and grows by one per chip. The low byte
  // comes first: 41 00 is followed by 42 00.
  sn.Inc = tgINCStruct{.BgnAdr = 0x10, .EndAdr = 0x11, .Zone = 0, .IsNumber = 1, .IsHex = 1, .Step = 1};
  ASSERT_TRUE(testing::HexView(w).SetINCStruct(&sn.Inc));
  const Bytes first = {0x41, 0x00};
  // Written after FillBuffer, which would otherwise overwrite it. The copy in data was taken
  // before this, so its bytes at 0x10 and 0x11 are not the serial number; the comparison with the
  // chip below therefore stops at 0x10.
  ASSERT_TRUE(testing::HexView(w).SetData(0, 0x10, 2, first.data(), clDefault, true));

  // Reads the number back from the chip in the simulated socket and not from the buffer, where it
  // has already moved on to the next one after a good run. The size must reach past 0x11.
  auto serialOf = [&](std::size_t size) {
    const Bytes chip = r.SocketZone(0, size);
    return Bytes(chip.begin() + 0x10, chip.begin() + 0x12);
  };
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    EXPECT_EQ(d.windowTitle(), "操作一键通");
    EXPECT_EQ(ui.ckbCode->text().toStdString(), w.pBasicInfo()->Zone[0].Name);
    EXPECT_TRUE(ui.ckbCode->isChecked() && ui.ckbCode->isVisibleTo(&d)) << "the whole code zone";
    // The box is ticked and not hidden, yet placed at or below the dialog's lower edge, so the
    // user cannot see it although the run still reads it.
    EXPECT_GE(ui.ckbCode->y(), d.height()) << "out of view";
    EXPECT_FALSE(ui.ckbINC->isHidden()) << "serial numbers are on";
    EXPECT_TRUE(ui.ckbSecret->isHidden());
    EXPECT_TRUE(ui.ckbSound->isChecked());
    EXPECT_EQ(ui.edCNT->text(), "0");
    // A click toggles, so this relies on the box starting unticked.
    ui.ckbINC->click();
    // Sounds are compared with this starting value, as the rig may have buzzed before the dialog
    // opened.
    const int buzzes = r.Buzzes();
    for (int chip = 1; chip <= 3; ++chip) {
      // The first round uses the chip that Start left in the socket. Later rounds need a new one,
      // because the chip from the round before already holds data.
      if (chip > 1) r.InsertBlankChip();
      // Remembered so that the checks below see this round's lines only; the log keeps the lines
      // of earlier rounds.
      const std::size_t before = ui.LineMemo->Lines().Count();
      ui.BtnRun->click();
      EXPECT_EQ(ui.edCNT->text(), QString::number(chip));
      EXPECT_EQ(d.ChipNumber(), chip);
      // For chip 2 the expected bytes are 0x40 + 2 = 0x42 and then 0x00.
      EXPECT_EQ(serialOf(data.size()), (Bytes{static_cast<std::uint8_t>(0x40 + chip), 0x00})) << chip;
      EXPECT_EQ(r.SocketZone(0, 0x10), Bytes(data.begin(), data.begin() + 0x10)) << "programmed from the buffer";
      EXPECT_EQ(r.Light(), kLightEnded);
      EXPECT_EQ(r.Buzzes(), buzzes + chip) << "the success sound";
      EXPECT_EQ(ui.ProgressBar->Progress(), ui.ProgressBar->MaxValue());
      const auto run = LinesFrom(d, before);
      // Must stop the test when it fails: with fewer than three lines, size() - 3 would wrap
      // around to a huge index. The last three lines are the success text, the chip's number and
      // the separator.
      ASSERT_GE(run.size(), 3u);
      EXPECT_EQ(run.back().text, "-");
      EXPECT_EQ(run[run.size() - 3].text, Msg(S_SN_OKINCDefaultAlgo));
      // Then the number the chip got, as the hex view shows it.
      EXPECT_EQ(run[run.size() - 2].text, Txt(T_SnChipGot, {HexUpper(0x40 + chip, 2) + " 00"}));
      for (const auto& line : run) EXPECT_NE(line.colour, clRed) << line.text;
      EXPECT_TRUE(ui.BtnRun->isEnabled());
      EXPECT_TRUE(ui.gbOperate->isEnabled());
      // The timer belongs to the delayed error sound, so it must stay idle after a good chip,
      // whose sound comes at once.
      EXPECT_FALSE(d.EroTimer.Active());
    }
    testing::SaveShot(d, "one-touch-three-chips");
    ui.BtnClose->click();
  }));
  // Two zero bytes to begin with: if the file is missing or short, the read leaves zeros there and
  // the comparison with 44 fails.
  Bytes saved(2);
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(saved.data()), 2);
  EXPECT_EQ(saved, (Bytes{0x44, 0x00})) << "the number the next chip gets";
  const tgFormOption& record = w.FormOptions()[foOneTouch];
  // The form's record is looked at after the dialog has closed. A negative result means that the
  // counter is not in it, and must not be used as an index.
  const int counter = record.Find(ControlKind::Edit, "edCNT");
  ASSERT_GE(counter, 0);
  EXPECT_EQ(record.EditText[static_cast<std::size_t>(counter)], "3") << "the counter is remembered";
}

// The counterpart of the good run: the programmer refuses to power the chip, and nothing that
// belongs to a finished chip may move. The test then follows the error sound, which is not played
// by the run but started on a timer.
TEST(OneTouch, AFailedChipKeepsCounterAndNumberWithRedLinesFailedLightAndOneLateBeep) {
  OneTouchRig r;
  TfrmMain& w = r.Start("ATMEL", "AT27C010", 32);
  r.FillBuffer(3);
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.Inc = tgINCStruct{.BgnAdr = 0x10, .EndAdr = 0x11, .Zone = 0, .IsNumber = 1, .IsHex = 1, .Step = 1};
  ASSERT_TRUE(testing::HexView(w).SetINCStruct(&sn.Inc));
  Bytes number(2);
  // The number is read from the buffer before the run, so the test does not depend on what
  // FillBuffer put there.
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 2, number.data()));
  // Supply 2 trips as the chip is powered: the programmer refuses the power-on.
  r.unit().UpdateState([](sim::UnitState& s) { s.overcurrent = 2; });
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    ui.ckbINC->setChecked(true);
    // Not zero, so that a counter that was reset would be noticed as well as one that was raised.
    ui.edCNT->setText("7");
    const int buzzes = r.Buzzes();
    const std::size_t before = ui.LineMemo->Lines().Count();
    ui.BtnRun->click();
    EXPECT_EQ(ui.edCNT->text(), "7");
    Bytes after(2);
    ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 2, after.data()));
    EXPECT_EQ(after, number) << "the number stays for the next chip";
    const auto run = LinesFrom(d, before);
    // The index from the back needs three lines: the failed step, the over-current detail and the
    // separator. Anything the run logged before them is left open.
    ASSERT_GE(run.size(), 3u);
    const auto& failure = run[run.size() - 3];
    EXPECT_EQ(failure.text, Msg(S_elPowerOn));
    EXPECT_EQ(failure.colour, clRed);
    // The wording depends on the programmer model, so the expected text is chosen by the same
    // flag. The number in brackets is the supply that tripped, 2 as injected above.
    const MsgId over = w.State().ModelFlags.OvercurrentTextAlt ? S_elOvercurrent2 : S_elOvercurrent1;
    EXPECT_EQ(run[run.size() - 2].text, Msg(over) + "(2).") << "the injected over-current";
    EXPECT_EQ(run[run.size() - 2].colour, clRed);
    EXPECT_TRUE(run[run.size() - 2].flash) << "still flashing under the separator";
    EXPECT_FALSE(failure.flash);
    EXPECT_EQ(r.Light(), kLightFailed);
    ASSERT_TRUE(d.EroTimer.Active());
    // The error sound is due 400 ms after the failure. The test does not wait for it but fires the
    // timer by hand, which makes the count of sounds before and after exact.
    EXPECT_EQ(d.EroTimer.Interval(), 400);
    EXPECT_EQ(r.Buzzes(), buzzes) << "the beep comes later";
    d.EroTimer.Fire();
    EXPECT_EQ(r.Buzzes(), buzzes + 1);
    EXPECT_FALSE(d.EroTimer.Active()) << "one beep";
    ui.BtnClose->click();
  }));
}

// Two rules about boxes in one run: an unticked step is left out, and a box the user cannot see
// has no effect even when it is ticked. Serial numbers are not set up here, so ckbINC is one of
// the hidden boxes.
TEST(OneTouch, ProgramUntickedProgramsNothingAndHiddenBoxesNeverCount) {
  OneTouchRig r;
  r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(8);
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    // Ticks the hidden boxes too, which sets up the case: the run has to clear them itself.
    ui.ckbSelectAll->click();
    EXPECT_TRUE(ui.ckbINC->isChecked() && ui.ckbSecret->isHidden()) << "hidden boxes take the tick too";
    ui.ckbProgram->setChecked(false);
    ui.ckbVerify->setChecked(false);  // a blank chip does not match the buffer
    ui.BtnRun->click();
    EXPECT_FALSE(ui.ckbINC->isChecked()) << "hidden boxes are unticked by the run";
    EXPECT_FALSE(d.Engine()->ProgramRan());
    // 256 bytes is the whole of this chip, and 0xFF is its blank state.
    EXPECT_EQ(r.SocketZone(0, 256), Bytes(256, 0xFF)) << "the chip stays blank";
    EXPECT_EQ(ui.edCNT->text(), "1") << "a run without a failure counts";
    EXPECT_FALSE(Has(Texts(d), Msg(S_elProgram)));
    ui.BtnClose->click();
  }));
}

// Presses buttons while a run is under way. The run lets events through as it works, so a zero
// timer started just before Run fires inside the click on Run and not after it. First a single
// Exit is tried, which only stops the run, then ways of leaving that also close the dialog.
TEST(OneTouch, ExitDuringARunCancelsItWithoutBeepOrSecondRun) {
  OneTouchRig r;
  r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(12);
  // Declared outside act and checked at the very end. It also shows that the timer's callback did
  // run: if it never fired, the value would stay false.
  bool enabledAtOnce = false;
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    const int buzzes = r.Buzzes();
    // At the first pump of the run: Exit, then Run again.
    QTimer::singleShot(0, &d, [&] {
      ui.BtnClose->click();
      enabledAtOnce = ui.BtnRun->isEnabled();
      // Run is enabled again as soon as Exit is pressed, while the first run is still on the
      // stack. This click must not start another run inside it; a second separator in the log
      // would show that it did.
      ui.BtnRun->click();
    });
    ui.BtnRun->click();
    EXPECT_TRUE(d.isVisible()) << "Exit during a run only stops it";
    const auto texts = Texts(d);
    EXPECT_EQ(Count(texts, "-"), 1) << "one run";
    EXPECT_EQ(Count(texts, Msg(S_elUserCancel)), 1);
    // The line above the separator is the cancel message. It is blue, where a failed chip gets
    // red.
    EXPECT_EQ(ui.LineMemo->Lines().At(ui.LineMemo->Lines().Count() - 2).colour, clBlue);
    EXPECT_FALSE(d.EroTimer.Active()) << "no beep after a cancel";
    EXPECT_EQ(r.Buzzes(), buzzes);
    EXPECT_EQ(ui.edCNT->text(), "0");
    // A cancelled run leaves the light as a good one does, not at the failed value.
    EXPECT_EQ(r.Light(), kLightEnded);

    // Leaving during a run (a second Exit, Escape) closes the dialog once the run has ended.
    QTimer::singleShot(0, &d, [&] {
      ui.BtnClose->click();
      ui.BtnClose->click();
      QTest::keyClick(&d, Qt::Key_Escape);
      // Checked inside the callback, while the run is still going on: the dialog and its engine
      // must outlast the run that uses them.
      EXPECT_TRUE(d.isVisible());
      EXPECT_NE(d.Engine(), nullptr);
    });
    ui.BtnRun->click();
    // The click on Run returns only after the run has ended, so by here the postponed close has
    // taken place.
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Engine(), nullptr) << "deleted once the run had ended";
    // The log still holds the first run, so two separators stand for two runs, the second of them
    // also ended properly.
    EXPECT_EQ(Count(Texts(d), "-"), 2);
  }));
  EXPECT_TRUE(enabledAtOnce);
}

// The link is lost in the middle of a run. This is logged in blue like a cancel, but unlike a
// cancel it flashes and starts the timer of the error sound.
TEST(OneTouch, TheLinksLossTurnsTheLinkLightRed) {
  OneTouchRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  r.FillBuffer(13);
  // Puts the link in its connected state first, so that the mark 'E' below is a change made by the
  // run.
  w.SetLinkStatus(true);
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    // Fires at the run's first pass through the event loop, so the dialog has opened and the run
    // has begun with the programmer still there.
    QTimer::singleShot(0, &d, [&] { r.unit().Unplug(); });
    ui.BtnRun->click();
    const LineMemoModel& run = ui.LineMemo->Lines();
    const auto& line = run.At(run.Count() - 2);
    EXPECT_EQ(line.text, Msg(S_elCommunication));
    EXPECT_EQ(line.colour, clBlue);
    EXPECT_TRUE(line.flash);
    EXPECT_EQ(w.Links().LinkMark(), 'E');
    EXPECT_TRUE(d.EroTimer.Active());
    ui.BtnClose->click();
  }));
}

// The programmer unplugged, held by another program, or gone with another one attached, before
// Run: the pin check cannot ask anything, and the log says why above its separator, as the other
// operation dialogs say it on their status lines; the link light turns red.
TEST(OneTouch, AProgrammerAwayAtRunIsSaidInTheLog) {
  for (const Away away : {Away::Unplugged, Away::Held, Away::Gone}) {
    SCOPED_TRACE(static_cast<int>(away));
    // Each case gets a rig of its own with the units it needs, as the loss of the programmer
    // changes the state of the rig before it.
    OneTouchRig r(ProgramRig::UnitsFor(away));
    TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
    r.FillBuffer(13);
    ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
      const OneTouchControls ui(d);
      // The link is up when the dialog opens; only then is the programmer taken away. Without this
      // check, the 'E' at the end could have been there from the start.
      ASSERT_EQ(w.Links().LinkMark(), 'O');
      r.GoAway(away);
      const std::size_t before = ui.LineMemo->Lines().Count();
      ui.BtnRun->click();
      const std::vector<LineMemoModel::Line> lines = LinesFrom(d, before);
      // Exactly two lines, the reason and the separator: no step of the operation may have logged
      // anything before the link failed.
      ASSERT_EQ(lines.size(), 2u);
      // Each case has its own wording. For a held programmer it includes the name of the program
      // that holds it; a plain unplugging gives the general communication error.
      const std::string why = away == Away::Held   ? ProgrammerInUseText("vaultdesk")
                              : away == Away::Gone ? Txt(T_ProgrammerGone)
                                                   : Msg(S_elCommunication);
      EXPECT_EQ(lines[0].text, why);
      EXPECT_TRUE(lines[0].flash);
      EXPECT_EQ(lines[1].text, "-");
      EXPECT_EQ(w.Links().LinkMark(), 'E');
      EXPECT_TRUE(d.EroTimer.Active());
      EXPECT_EQ(ui.edCNT->text(), "0");
      // The reason is told in the log alone: no message box may stop a production run for it.
      EXPECT_TRUE(r.rig.prompt.asked.empty());
      ui.BtnClose->click();
    }));
  }
}

// A reason wider than the log goes on in the rows below it, each row inside the log, in either
// language; the dialog keeps its size.
TEST(OneTouch, ALongReasonGoesOnInTheRowsBelow) {
  // Four runs, two reasons in two languages. The painted log is measured, because the text of a
  // line does not show whether it was wrapped or cut off.
  for (const bool english : {false, true})
    for (const Away away : {Away::Held, Away::Gone}) {
      SCOPED_TRACE(std::string(english ? "English, " : "Chinese, ") + (away == Away::Held ? "held" : "gone"));
      OneTouchRig r(ProgramRig::UnitsFor(away));
      // Set before Start, so that the main window comes up in this language.
      r.rig.english = english;
      TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
      r.FillBuffer(13);
      ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
        const OneTouchControls ui(d);
        r.GoAway(away);
        ui.BtnRun->click();
        const std::vector<LineMemoModel::Line> lines = LinesFrom(d, 0);
        ASSERT_GE(lines.size(), 2u);
        // A copy, because EndFlash below changes the lines' flash state while the colour is still
        // needed.
        const LineMemoModel::Line reason = lines[lines.size() - 2];
        EXPECT_EQ(reason.text, away == Away::Held ? ProgrammerInUseText("vaultdesk") : Txt(T_ProgrammerGone));
        EXPECT_EQ(d.size(), QSize(593, 389));
        // A flashing line could be caught in a phase where it is not painted in its own colour.
        // Flashing is ended and the events are pumped, so that the grabbed picture shows the text
        // steadily.
        ui.LineMemo->EndFlash();
        testing::Pump();
        QWidget& page = *ui.LineMemo->viewport();
        const QImage image = page.grab().toImage();
        const QColor colour = ToQColor(reason.colour, page.palette());
        // The box around the coloured pixels starts inside out, so the first match sets all four
        // sides. If no pixel matches, right stays -1, which the assertion below catches.
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
          for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Text edges are blended with the background, so near colours count too. The three
            // channel differences are added and up to 120 is accepted: being off by 40 in each
            // channel still matches, 41 in each gives 123 and is skipped.
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) > 120)
              continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
          }
        ASSERT_GE(right, 0) << "the reason is painted";
        // The assumed height of one log row: the characters and 4 pixels around them. Text on a
        // single row cannot be taller than this, so a greater height means that the reason went on
        // below.
        const int row = ui.LineMemo->CharHeight() + 4;
        EXPECT_LT(right, page.width() - LineMemoModel::kLeftMargin) << "runs to the log's edge";
        // Only this reason is required to wrap. The other one just has to stay inside the margin.
        if (away == Away::Gone) {
          EXPECT_GT(bottom - top, row) << "a reason wider than the log takes more than one row";
        }
        testing::SaveShot(d, std::string("one-touch-long-reason-") + (english ? "en-" : "zh-") +
                                 (away == Away::Held ? "held" : "gone"));
        ui.BtnClose->click();
      }));
      w.MenuItem("cnsVersion")->trigger();  // the language the next tests start in
    }
}

// The socket is empty, and the pin check asks the user, who aborts. That ends the run before any
// operation, so the log gets its separator and nothing else, with no sound, no count and no change
// of the light.
TEST(OneTouch, APinCheckFailureLogsNothing) {
  OneTouchRig r;
  r.Start("ATMEL", "AT89S52", 40);
  r.RemoveChip();
  // Prepared before Run, because the question is asked from inside the click. One answer is
  // enough, as the last check of this test shows that one question is asked.
  r.rig.prompt.answers = {PromptAnswer::Abort};
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    const int light = r.Light();
    ui.BtnRun->click();
    EXPECT_EQ(Texts(d), (std::vector<std::string>{"-"})) << "no result line";
    EXPECT_FALSE(d.EroTimer.Active());
    EXPECT_EQ(r.Light(), light) << "never running";
    EXPECT_EQ(ui.edCNT->text(), "0");
    ui.BtnClose->click();
  }));
  EXPECT_EQ(r.rig.prompt.asked.size(), 1u) << "the link's own box";
}

// The counter is checked at the very start of a run. In contrast to a failed pin check, not even a
// separator is logged.
TEST(OneTouch, ACounterThatIsNoNumberIsRefusedBeforeAnythingIsSent) {
  OneTouchRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  // As a project file could bring it back.
  tgFormOption& record = w.FormOptions()[foOneTouch];
  // Stored before the dialog opens, since the dialog fills its fields from this record. The text
  // comes in without being typed and so gets past the filter for digits.
  ASSERT_TRUE(record.Store(ControlKind::Edit, "edCNT", 0, "12x"));
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    EXPECT_EQ(ui.edCNT->text(), "12x");
    // The count of writes on the link is taken after the dialog has opened, so that any traffic
    // from opening it is not blamed on the run.
    const auto transfers = r.rig.link->calls["Write"];
    const int light = r.Light();
    ui.BtnRun->click();
    EXPECT_EQ(r.rig.link->calls["Write"], transfers) << "nothing sent";
    EXPECT_EQ(r.Light(), light);
    EXPECT_TRUE(Texts(d).empty());
    EXPECT_TRUE(ui.BtnRun->isEnabled());
    ui.edCNT->clear();
    // The letter and the minus sign are dropped key by key and only the 4 arrives.
    QTest::keyClicks(ui.edCNT, "a-4");
    EXPECT_EQ(ui.edCNT->text(), "4") << "typing takes digits only";
    ui.BtnClose->click();
  }));
  ASSERT_EQ(r.rig.prompt.asked.size(), 1u);
  EXPECT_NE(r.rig.prompt.asked[0].text.find("12x"), std::string::npos);
}

// The verify and blank boxes are hidden for this chip, yet selecting all ticks them. The test
// looks at the engine's list of operations to prove that the ticks do not get through to the run.
TEST(OneTouch, AChipWithoutReadBackIsNeverVerified) {
  testing::FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  OneTouchRig r;
  TfrmMain& w = r.Start("SPECIAL", "NOREAD1", 32);
  w.State().Settings.PinsCheck = false;  // this program folder has no pin-test images
  r.FillBuffer(14);
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    EXPECT_TRUE(ui.ckbVerify->isHidden());
    EXPECT_TRUE(ui.ckbBlank->isHidden());
    ui.ckbSelectAll->click();
    EXPECT_TRUE(ui.ckbVerify->isChecked());
    ui.ckbID->setChecked(false);  // the record of this test chip names no ID
    ui.BtnRun->click();
    const std::vector<std::uint32_t> run = ListCodes(d.Engine()->Operations);
    // The check that programming is in the list matters for the two after it: an empty list would
    // also hold no verify and no blank check.
    EXPECT_EQ(std::count(run.begin(), run.end(), opProgram), 1) << "the run went to the engine";
    EXPECT_EQ(std::count(run.begin(), run.end(), opVerify), 0);
    EXPECT_EQ(std::count(run.begin(), run.end(), opBlank), 0);
    EXPECT_FALSE(d.Engine()->VerifyRan());
    ui.BtnClose->click();
  }));
}

// Checks the defaults in the form's record before the dialog has been opened, then what opening, a
// click on the sound picture and closing change.
TEST(OneTouch, CommandDefaultsAndBoxesByChip) {
  testing::FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  OneTouchRig r;
  TfrmMain& w = r.Start("INFINEON", "XC866", 40);
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnOneTouch")->isEnabled());
  const tgFormOption& record = w.FormOptions()[foOneTouch];
  // A missing box gives -1, which equals none of the expected states. The comparison then fails on
  // its own, and no negative index is used.
  auto state = [&](const char* name) {
    const int i = record.Find(ControlKind::CheckBox, name);
    EXPECT_GE(i, 0) << name;
    return i < 0 ? -1 : record.CheckState[static_cast<std::size_t>(i)];
  };
  EXPECT_EQ(state("ckbUnProtect"), 0) << "the XC8xx chips keep their protection by default";
  EXPECT_EQ(state("ckbProtect"), 0);
  EXPECT_EQ(state("ckbErase"), 1);
  EXPECT_EQ(state("ckbBlank"), 0);
  EXPECT_EQ(state("ckbSound"), 1);
  EXPECT_EQ(state("ckbCode"), 0);
  ASSERT_TRUE(r.WithOneTouch([&](TfrmOneTouch& d) {
    const OneTouchControls ui(d);
    EXPECT_TRUE(ui.ckbBlank->isHidden()) << "no blank check in circuit";
    EXPECT_FALSE(ui.ckbProgram->isHidden());
    QTest::mouseClick(ui.ImageBeep, Qt::LeftButton);
    EXPECT_FALSE(ui.ckbSound->isChecked());
    // Closes without the Exit button; the settings have to be saved on this way out too.
    d.reject();
  }));
  // The record is held by reference, so state() now reads what closing the dialog has written to
  // it.
  EXPECT_EQ(state("ckbSound"), 0) << "saved when it closes";

  // A PLD chip has its one-touch run with its own engine.
  ASSERT_EQ(w.SelectChip("LATTICE", "GAL16V8D"), 1);
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnOneTouch")->isEnabled());
}

}  // namespace
}  // namespace fb
