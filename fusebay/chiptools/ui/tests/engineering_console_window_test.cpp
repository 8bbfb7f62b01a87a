// The engineering console and the command-sequence window on the simulated programmer, offscreen
// and on virtual time, with their screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/chiptools/ui/console_button.h"
#include "fusebay/chiptools/ui/frm_combine.h"
#include "fusebay/chiptools/ui/frm_test.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/controls/ui/ez_rgn_btn.h"
#include "fusebay/link/tests/chip_rig.h"

namespace fb {
namespace {

using testing::ChipRig;
using testing::Named;

// Drives the engineering console and the command-sequence window as a pair: steps are collected in
// the sequence window, whose run button executes them in the console, which writes the outcome to
// its log. The tests read that log, the recorded link traffic and the rig's virtual clock, so
// delays are checked in exact milliseconds without real waiting. The sequence window belongs to
// the fixture and outlives the consoles, which are built inside the tests. Texts are compared in
// the built-in Chinese, so a test that switches the language has to switch it back. Window
// pictures are saved when FB_TEST_OUTPUT is set.
void SaveConsoleShot(QWidget& w, const QString& name) {
  QApplication::processEvents();
  const QByteArray root = qgetenv("FB_TEST_OUTPUT");
  if (root.isEmpty()) return;
  const QString dir = QString::fromLocal8Bit(root) + "/chiptools";
  QDir().mkpath(dir);
  w.grab().save(dir + "/" + name + ".png");
}

class ConsoleWindow : public ::testing::Test {
 protected:
  // Gives the chip one 256-byte zone with a Chinese name, which the zone lists then show. Prompts
  // answer Yes by themselves, so no test hangs on a question.
  void SetUp() override {
    rig.HoldAlgorithm(testing::SimpleChip(256), 64, 64);
    rig.info.Zone[0].Name = "主存储区";
    rig.app.zones.DefineZone(0, 256);
    rig.app.prompt.defaultAnswer = PromptAnswer::Yes;
  }
  ChipTestHost Host() { return {&rig.app.ctx, &rig.info, &rig.comm}; }
  // Appends a step from the source list with the delay typed.
  void AddStep(int code, const char* delay) {
    // The code is also the row in the source list, so the numbers the tests pass depend on the
    // order of that list: 0 is power on and 9 power off.
    Named<QListWidget>(combine, "lstSource")->setCurrentRow(code);
    // setText does not count as typing in Qt, so filling the delay here leaves a step selected in
    // the other list alone. It has to come before Add, which takes the delay from this field.
    Named<QLineEdit>(combine, "edTime")->setText(delay);
    Named<QPushButton>(combine, "BtnAdd")->click();
  }
  // Picks out the delay markers, the log's trace of how far a sequence got: a step that ends the
  // run leaves none.
  QStringList Markers(const QStringList& log) {
    QStringList out;
    for (const QString& l : log)
      if (l.startsWith("  ==Delay ")) out << l;
    return out;
  }

  // Declared before the sequence window, which is built on its context; members are destroyed in
  // reverse, so the window goes first.
  ChipRig rig;
  TfrmCombine combine{rig.app.ctx};
};

TEST_F(ConsoleWindow, ShowsTheZonesReadsWithDefaultsAndFiltersKeys) {
  // The console registers itself as the one instance while it lives. It must be absent before the
  // scope, be this object inside it and be absent again after it.
  ASSERT_EQ(TfrmTest::Instance(), nullptr);
  {
    TfrmTest console(Host(), &combine);
    EXPECT_EQ(TfrmTest::Instance(), &console);
    console.show();
    EXPECT_EQ(console.windowTitle(), "测试 ");
    ASSERT_EQ(Named<QComboBox>(console, "cmbRead")->count(), 1);
    EXPECT_EQ(Named<QComboBox>(console, "cmbProgram")->currentText(), "主存储区");
    EXPECT_TRUE(Named<TEzRgnBtn>(console, "BtnErase")->Enabled());

    // The seated chip holds 3C at address 0, so a read with the default address 0 and length 1
    // must log exactly that byte.
    rig.SetSocketByte(0, 0, 0x3C);
    Named<TEzRgnBtn>(console, "BtnReadMain")->Click();
    EXPECT_EQ(Named<QLineEdit>(console, "edAdr")->text(), "0");
    EXPECT_EQ(Named<QLineEdit>(console, "edLen")->text(), "1");
    EXPECT_EQ(Named<QLineEdit>(console, "edValue")->text(), "FF");
    EXPECT_TRUE(console.LogLines().contains("  3C "));

    // Hexadecimal digits only, upper case; the length keeps four.
    Named<QLineEdit>(console, "edAdr")->clear();
    // Of the seven keys the dash, the G and the space are dropped, and what is left appears in
    // upper case as 1AF9.
    QTest::keyClicks(Named<QLineEdit>(console, "edAdr"), "1a-G f9");
    EXPECT_EQ(Named<QLineEdit>(console, "edAdr")->text(), "1AF9");
    Named<QLineEdit>(console, "edLen")->clear();
    QTest::keyClicks(Named<QLineEdit>(console, "edLen"), "123456");
    EXPECT_EQ(Named<QLineEdit>(console, "edLen")->text(), "1234");
    Named<QCheckBox>(console, "ckbBuffData")->click();
    EXPECT_FALSE(Named<QLineEdit>(console, "edValue")->isEnabled());

    // The buzzer steps its first field.
    Named<TEzRgnBtn>(console, "BtnBeepH")->Click();
    Named<TEzRgnBtn>(console, "BtnBeepH")->Click();
    // A click sends the current value and then steps the field. It starts at 64, so the first
    // click sends 64 and the second 65, leaving 66 on show while the unit last heard 65.
    EXPECT_EQ(Named<QLineEdit>(console, "edBeep_D")->text(), "66");
    EXPECT_EQ(rig.unit().State().lastBuzz[0], 65);

    // The command-sequence window comes up beside it; Esc closes both.
    Named<TEzRgnBtn>(console, "BtnCombine")->Click();
    EXPECT_TRUE(combine.isVisible());
    Named<QLineEdit>(console, "edOrder")->setText("12,35,05,00,00,00,13,00");
    Named<TEzRgnBtn>(console, "BtnSelf")->Click();
    SaveConsoleShot(console, "engineering_console");
    EXPECT_TRUE(testing::CaptionsFitWhenWide(console));
    EXPECT_TRUE(testing::CaptionsFitWhenWide(combine));
    QTest::keyClick(&console, Qt::Key_Escape);
    EXPECT_FALSE(console.isVisible());
    EXPECT_FALSE(combine.isVisible());
  }
  EXPECT_EQ(TfrmTest::Instance(), nullptr);
  // A Qt parent deletes its children. The sequence window is a fixture member, so it must not
  // still hang under the console when that is destroyed.
  EXPECT_EQ(combine.parentWidget(), nullptr) << "the sequence window outlives the console";
}

// The zones and the erase opcode are taken away before the console is built. The switched-off
// buttons are one barrier; a sequence calls RunStep without them, so the step has to refuse by
// itself.
TEST_F(ConsoleWindow, WithoutZonesOrEraseTheButtonsAreOff) {
  for (auto& z : rig.info.Zone) z.Present = false;
  rig.info.Opcode[kOpErase] = 0;
  TfrmTest console(Host(), &combine);
  console.show();
  EXPECT_EQ(Named<QComboBox>(console, "cmbRead")->count(), 0);
  EXPECT_FALSE(Named<TEzRgnBtn>(console, "BtnReadMain")->Enabled());
  EXPECT_FALSE(Named<TEzRgnBtn>(console, "BtnProgramMain")->Enabled());
  EXPECT_FALSE(Named<TEzRgnBtn>(console, "BtnErase")->Enabled());
  // Run by a sequence anyway: refused with a line, nothing sent.
  rig.link.Clear();
  // The refused step still returns true; what shows the refusal is the log line and the empty
  // traffic.
  EXPECT_TRUE(console.RunStep(static_cast<std::uint32_t>(SequenceStep::ReadOne)));
  EXPECT_TRUE(rig.link.transfers.empty());
  EXPECT_TRUE(console.LogLines().first().startsWith(">>"));
}

// Runs power on with a 500 ms delay and power off with none, then edits, deletes and clears steps.
// The visible list and the Steps() model are checked side by side, since a change must reach both.
TEST_F(ConsoleWindow, SequenceRunsOnTheVirtualClock) {
  TfrmTest console(Host(), &combine);
  console.show();
  Named<TEzRgnBtn>(console, "BtnCombine")->Click();

  AddStep(0, "500");
  AddStep(9, "0");
  ASSERT_EQ(Named<QListWidget>(combine, "lstOperate")->count(), 2);
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->item(0)->text(), "上电     (Delay 500ms)");
  EXPECT_EQ(Named<QLineEdit>(combine, "edTime")->text(), "0");
  // A line left from before, which must be gone afterwards: a run starts with an empty log.
  Named<QPlainTextEdit>(console, "Memo1")->appendPlainText("old");
  const auto before = rig.clock().NowMs();
  Named<TEzRgnBtn>(combine, "BtnDo")->Click();
  const QStringList log = console.LogLines();
  EXPECT_FALSE(log.contains("old"));
  const int on = static_cast<int>(log.indexOf(">>发送上电命令成功!"));
  const int first = static_cast<int>(log.indexOf("  ==Delay 500ms=="));
  const int off = static_cast<int>(log.indexOf(">>发送下电命令成功!"));
  const int second = static_cast<int>(log.indexOf("  ==Delay 0ms=="));
  // indexOf gives -1 for a missing line. With the first position at least 0 and each later one
  // greater than the last, this chain proves both that all four lines exist and that they are in
  // order.
  ASSERT_GE(on, 0);
  EXPECT_LT(on, first);
  EXPECT_LT(first, off);
  EXPECT_LT(off, second);
  // The slice starts one line before the marker to take in the blank line above it; the frame is a
  // blank, the marker, a blank, the stars and a blank.
  EXPECT_EQ(log.mid(first - 1, 5), (QStringList{"", "  ==Delay 500ms==", "", "****************************", ""}));
  EXPECT_EQ(log.mid(second, 4), (QStringList{"  ==Delay 0ms==", "", "****************************", ""}));
  // At least, not exactly: the power commands may take virtual time of their own on top of the 500
  // ms.
  EXPECT_GE(rig.clock().NowMs() - before, 500u);
  SaveConsoleShot(combine, "command_sequence");
  SaveConsoleShot(console, "engineering_console_after_sequence");

  // Selecting the second line and typing a delay rewrites that step.
  Named<QListWidget>(combine, "lstOperate")->setCurrentRow(1);
  Named<QLineEdit>(combine, "edTime")->clear();
  // Real key presses, since typing is what rewrites the selected step; the same field filled by
  // setText in AddStep leaves it as it was.
  QTest::keyClicks(Named<QLineEdit>(combine, "edTime"), "1000");
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->item(1)->text(), "下电     (Delay 1000ms)");
  EXPECT_EQ(combine.Steps().At(1).delayMs, 1000u);
  // Adding then resets the field without touching the selected step.
  AddStep(7, "300");
  EXPECT_EQ(combine.Steps().At(1).delayMs, 1000u);
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->item(1)->text(), "下电     (Delay 1000ms)");
  // Nothing selected in the source list adds nothing.
  Named<QListWidget>(combine, "lstSource")->clearSelection();
  Named<QPushButton>(combine, "BtnAdd")->click();
  // Two steps from the run and the one added above make three; the Add with no source row has not
  // made a fourth.
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->count(), 3);
  // Delete the first.
  Named<QListWidget>(combine, "lstOperate")->setCurrentRow(0);
  Named<QPushButton>(combine, "BtnDel")->click();
  // With the power-on step deleted the power-off step moves up to row 0 and keeps its edited
  // delay.
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->item(0)->text(), "下电     (Delay 1000ms)");
  EXPECT_EQ(combine.Steps().Count(), 2u);

  // Closed and shown again: empty.
  Named<TEzRgnBtn>(combine, "BtnClose")->Click();
  EXPECT_FALSE(combine.isVisible());
  Named<TEzRgnBtn>(console, "BtnCombine")->Click();
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->count(), 0);
  EXPECT_EQ(combine.Steps().Count(), 0u);
}

// Goes through steps that send nothing, a step that fails to parse and the limit on the number of
// steps. The sequence is cleared between the parts, so every run holds just the steps added right
// before it.
TEST_F(ConsoleWindow, StepsThatRunNothingAndTheBoundsOfARun) {
  TfrmTest console(Host(), &combine);
  console.show();
  Named<TEzRgnBtn>(console, "BtnCombine")->Click();

  // "读取二" alone: one marker, nothing sent, nothing waited.
  AddStep(3, "700");
  rig.link.Clear();
  auto before = rig.clock().NowMs();
  Named<TEzRgnBtn>(combine, "BtnDo")->Click();
  EXPECT_EQ(Markers(console.LogLines()), QStringList{"  ==Delay 700ms=="});
  EXPECT_TRUE(rig.link.transfers.empty());
  // The 700 ms appear in the marker alone: this step is skipped without its delay, unlike the next
  // one, which does wait.
  EXPECT_EQ(rig.clock().NowMs(), before);

  // "供电字" does nothing, waits, and writes its marker; the console stays open meanwhile.
  combine.BtnClearClick();
  AddStep(7, "300");
  before = rig.clock().NowMs();
  // A zero timer fires when events are next handled, which is during the wait of the run started
  // below, so the close request arrives in the middle of it.
  QTimer::singleShot(0, &console, [&] { console.reject(); });
  Named<TEzRgnBtn>(combine, "BtnDo")->Click();
  // Exactly 300 can be asked for here because the step sends nothing that could take time.
  EXPECT_EQ(rig.clock().NowMs() - before, 300u);
  EXPECT_TRUE(rig.link.transfers.empty());
  EXPECT_EQ(Markers(console.LogLines()), QStringList{"  ==Delay 300ms=="});
  EXPECT_TRUE(console.isVisible()) << "no close during a run";

  // A field that is not a number ends the run there.
  combine.BtnClearClick();
  // The gap between the two commas is an empty field, which cannot be read as a number.
  Named<QLineEdit>(console, "edOrder")->setText("12,,35");
  AddStep(8, "0");
  // A power-on after the bad step. It must not be reached, which the missing markers and the empty
  // traffic below confirm.
  AddStep(0, "0");
  rig.link.Clear();
  Named<TEzRgnBtn>(combine, "BtnDo")->Click();
  ASSERT_EQ(rig.app.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.app.prompt.asked[0].text, "'12,,35' is not a valid integer value");
  EXPECT_TRUE(Markers(console.LogLines()).isEmpty());
  EXPECT_TRUE(rig.link.transfers.empty());

  // A hundred steps, no more.
  combine.BtnClearClick();
  // One more than fits: the 101st Add leaves list and model at 100 and asks once. That is the
  // second prompt of this test, after the one about the number.
  for (int i = 0; i < 101; ++i) AddStep(3, "1");
  EXPECT_EQ(Named<QListWidget>(combine, "lstOperate")->count(), 100);
  EXPECT_EQ(combine.Steps().Count(), 100u);
  EXPECT_EQ(rig.app.prompt.asked.size(), 2u);
}

// The log and the zone lists in the language the console is shown in; the advice after a read ID
// on an unpowered chip names the power-on button as it reads on the screen.
TEST_F(ConsoleWindow, TheLogIsInTheLanguageShown) {
  rig.info.Zone[0].Name = "代码区";
  struct Language {
    bool english;
    const char *zone, *button, *failed, *advice, *powered, *shot;
  } languages[] = {
      {false, "代码区", "上 电", ">>发送读取ID命令失败!", ">>请先按\"上 电\"给芯片上电, 再读取ID.",
       ">>发送上电命令成功!", "engineering_console_log_zh"},
      {true, "Code", "Power On", ">>Read ID command failed!",
       ">>Press \"Power On\" to power the chip first, then read the ID.", ">>Power-on command sent!",
       "engineering_console_log_en"},
  };
  // The built-in Chinese comes first because the English round loads its files over it and nothing
  // between the rounds undoes that.
  for (const Language& l : languages) {
    SCOPED_TRACE(l.shot);
    if (l.english) {
      ASSERT_TRUE(LoadLanguageFile(ProgramFolder() / "Lang" / "ENU.lng"));
      ASSERT_TRUE(UseFormLanguage(69, ProgramFolder() / "Lang" / "fusebay_en.qm"));
      RetranslateOpenWindows();
    }
    // The round before ended with the power on. Without this reset the ID read in the next one
    // would not fail for lack of power, and the advice would not appear.
    rig.unit().UpdateState([](sim::UnitState& s) { s.chipPowered = false; });
    TfrmTest console(Host(), &combine);
    console.show();
    EXPECT_EQ(Named<TEzRgnBtn>(console, "BtnOnPower")->Caption(), QString::fromUtf8(l.button));
    EXPECT_EQ(Named<QComboBox>(console, "cmbRead")->currentText(), QString::fromUtf8(l.zone));
    // The ID is read before power on, on purpose, to get the failure and the advice; the power-on
    // that follows gives the success line.
    Named<TEzRgnBtn>(console, "BtnReadID")->Click();
    Named<TEzRgnBtn>(console, "BtnOnPower")->Click();
    const QStringList log = console.LogLines();
    EXPECT_TRUE(log.contains(QString::fromUtf8(l.failed))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8(l.advice))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8(l.powered))) << log.join('\n').toStdString();
    // Catches lines that the three comparisons do not name but which stayed untranslated.
    if (l.english) {
      EXPECT_FALSE(testing::HoldsChinese(log.join('\n'))) << log.join('\n').toStdString();
    }
    SaveConsoleShot(console, l.shot);
    console.close();
  }
  // The language is set for the process and not for a window, and other tests here compare Chinese
  // texts.
  UseBuiltInLanguage();
  (void)UseFormLanguage(67, {});
}

// The console's twelve command buttons and the sequence window's two are picture buttons of one
// look: 68 x 25 pictures of 8 bits, one for idle, hover and disabled, another pressed.
TEST_F(ConsoleWindow, CommandButtonsArePictureButtons) {
  TfrmTest console(Host(), &combine);
  console.show();
  // An assert inside the lambda leaves the lambda alone, so a button that is missing fails by name
  // and the rest are still checked.
  auto check = [](QWidget& window, const char* name) {
    SCOPED_TRACE(name);
    auto* b = window.findChild<TEzRgnBtn*>(name);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->Caption().isEmpty());
    EXPECT_TRUE(b->DrawFocus());
    const QImage& idle = b->PicIdle();
    ASSERT_FALSE(idle.isNull());
    EXPECT_EQ(idle.format(), QImage::Format_Indexed8);
    // A lower bound, since a long caption may widen the picture; the height does not change.
    EXPECT_GE(idle.width(), 68);
    EXPECT_EQ(idle.height(), 25);
    // QImage compares pixels, so this holds whether the pictures are shared or separate copies.
    EXPECT_EQ(b->PicUp(), idle);
    EXPECT_EQ(b->PicDsbld(), idle);
    EXPECT_EQ(b->PicDown().size(), idle.size());
    EXPECT_NE(b->PicDown(), idle);
    EXPECT_EQ(b->size(), idle.size());
    const int x = b->CaptionPos().x;
    EXPECT_GE(x, 2);
    // The caption must end at least two pixels before the right edge, matching the two it keeps on
    // the left.
    EXPECT_LE(x + b->fontMetrics().horizontalAdvance(b->Caption()), b->width() - 2) << "the caption fits";
  };
  for (const char* name : {"BtnOnPower", "BtnOffPower", "BtnReadID", "BtnErase", "BtnReadMain", "BtnProgramMain",
                           "BtnSelf", "BtnConfig", "BtnCombine", "BtnClear", "BtnClose", "BtnBeepH"})
    check(console, name);
  // Both windows have a BtnClose, which is why the check is given the window as well as the name.
  for (const char* name : {"BtnDo", "BtnClose"}) check(combine, name);
  // A longer caption (another language) widens the pictures to fit it.
  Named<TEzRgnBtn>(console, "BtnSelf")->SetCaption("Send custom command");
  // Refits the pictures to the new caption. The whole check then runs again, because the widened
  // pictures must still agree with each other and with the button.
  FitConsoleButton(*Named<TEzRgnBtn>(console, "BtnSelf"));
  EXPECT_GT(Named<TEzRgnBtn>(console, "BtnSelf")->width(), 68);
  check(console, "BtnSelf");

  // A mouse click runs the action; a button switched off takes the click and does nothing.
  auto* beep = console.findChild<TEzRgnBtn*>("BtnBeepH");
  ASSERT_NE(beep, nullptr);
  // One click takes the field from 64 to 65. The same click on the disabled button must leave it
  // at 65, so it shows the switch holds against a real mouse event and not just a call.
  QTest::mouseClick(beep, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(Named<QLineEdit>(console, "edBeep_D")->text(), "65");
  beep->SetEnabled(false);
  QTest::mouseClick(beep, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(Named<QLineEdit>(console, "edBeep_D")->text(), "65");
}

}  // namespace
}  // namespace fb
