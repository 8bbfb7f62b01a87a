/*
 * Drives the main frame and its feedback object without the rest of the program: commands are
 * triggered through the frame's actions, then captions, menus, panes and boxes are read back. A
 * message box blocks its caller, so a timer set beforehand reads and answers it from inside the
 * box's event loop. The resource language and the pair language are shared by the whole process
 * and outlast a frame, which is why some tests put them back at their end. Tests that need the
 * English texts take their folder from FUSEBAY_HOME; the others pass a folder that does not exist.
 * Keyboard locks come from a replaceable source.
 */
#include "vaultdesk/ui/main_frame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "base/testing/test_folder.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "libs/handover/vaultdesk_handover.h"
#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/ui/frame_feedback.h"

namespace fb::vault {
namespace {

// Hidden menus stay in the menu bar as invisible actions, so they are left out here; the edit and
// operation menus take turns this way.
QStringList TopMenus(CMainFrame& frame) {
  QStringList shown;
  for (QAction* a : frame.menuBar()->actions())
    if (a->isVisible()) shown << a->text();
  return shown;
}

TEST(MainFrameTest, BarsAndPanes) {
  CMainFrame frame("chinese", "/nonexistent");
  // All three locks are reported on because a pane is empty while its lock is off, and the
  // captions checked at the end would be missing.
  frame.SetLockSource([] { return LockStates{true, true, true}; });
  frame.ApplyStartLanguage();
  EXPECT_EQ(frame.windowTitle(), QString(handover::kVaultdeskWindowTitle));
  EXPECT_EQ(TopMenus(frame), (QStringList{"文件(&F)", "操作(&C)", "Language", "帮助(&H)"}));
  EXPECT_EQ(frame.Command(cmd::kDelete)->shortcut(), QKeySequence(Qt::Key_Delete));

  // Tool bar: six buttons; Search and Folders show their captions, Back has a drop-down part.
  QToolBar* bar = frame.ToolBar();
  EXPECT_EQ(bar->windowTitle(), QString::fromUtf8("工具栏"));
  struct Button {
    int id;
    const char* caption;
    Qt::ToolButtonStyle style;
  } buttons[] = {{cmd::kBack, "后退", Qt::ToolButtonIconOnly},      {cmd::kForward, "前进", Qt::ToolButtonIconOnly},
                 {cmd::kUp, "向上", Qt::ToolButtonIconOnly},        {cmd::kSearch, "搜索", Qt::ToolButtonTextBesideIcon},
                 {cmd::kFolders, "文件夹", Qt::ToolButtonTextBesideIcon}, {cmd::kView, "查看", Qt::ToolButtonIconOnly}};
  for (const Button& b : buttons) {
    // widgetForAction gives the button the tool bar made for the action. The cast is null if the
    // action is not on the bar, and the assertion stops the test before the pointer is used.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(frame.Command(b.id)));
    ASSERT_NE(button, nullptr) << b.id;
    EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.id;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.caption)) << b.id;
    EXPECT_EQ(button->toolButtonStyle(), b.style) << b.id;
    EXPECT_FALSE(button->icon().isNull()) << b.id;
    // Checks both directions at once: Back must have the drop-down part and the other five must
    // not.
    EXPECT_EQ(button->popupMode() == QToolButton::MenuButtonPopup, b.id == cmd::kBack) << b.id;
  }

  auto* progress = frame.findChild<QProgressBar*>("progressPane");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->width(), 300);
  EXPECT_EQ(frame.findChild<QLabel*>("capsLockPane")->text(), QString::fromUtf8("大写"));
  EXPECT_EQ(frame.findChild<QLabel*>("scrollLockPane")->text(), QString::fromUtf8("滚动"));
}

TEST(MainFrameTest, EditMenuFollowsTheLevelAndSurvivesAReload) {
  CMainFrame frame("chinese", "/nonexistent");
  // Ends on true, which is not how a frame starts (BarsAndPanes finds the operation menu). The
  // check after the reload can therefore tell a kept choice from one that was reset.
  for (bool edit : {true, false, true}) {
    frame.ShowEditMenu(edit);
    EXPECT_EQ(frame.EditMenuShown(), edit);
    EXPECT_EQ(frame.OperationMenuShown(), !edit);
  }
  frame.Command(cmd::kChinese)->trigger();  // reloads the menus
  EXPECT_TRUE(frame.EditMenuShown());
  EXPECT_FALSE(frame.OperationMenuShown());
}

TEST(MainFrameTest, LanguageChoiceAndStatusCheck) {
  // No English language file: the texts stay, the choice and the pair language follow.
  CMainFrame frame("English", "/nonexistent");
  frame.ApplyStartLanguage();
  EXPECT_FALSE(frame.Chinese());
  EXPECT_TRUE(polyglotte::PairEnglish());
  EXPECT_TRUE(frame.Command(cmd::kEnglish)->isChecked());
  EXPECT_FALSE(frame.Command(cmd::kChinese)->isChecked());

  // With English chosen, CheckStatusText clears a status holding Chinese characters and leaves
  // plain English alone. Further down, with Chinese chosen, the same Chinese text has to stay.
  frame.ShowStatus(QString::fromUtf8("导入文件成功!"));
  frame.CheckStatusText();
  EXPECT_TRUE(frame.StatusText().isEmpty());
  frame.ShowStatus("Import done");
  frame.CheckStatusText();
  EXPECT_EQ(frame.StatusText(), "Import done");

  frame.Command(cmd::kChinese)->trigger();
  EXPECT_TRUE(frame.Chinese());
  EXPECT_FALSE(polyglotte::PairEnglish());
  EXPECT_TRUE(frame.Command(cmd::kChinese)->isChecked());
  EXPECT_EQ(frame.ToolBar()->windowTitle(), QString::fromUtf8("工具栏"));
  frame.ShowStatus(QString::fromUtf8("导入文件成功!"));
  frame.CheckStatusText();
  EXPECT_FALSE(frame.StatusText().isEmpty());
}

TEST(MainFrameTest, LanguageRoundTripWithTheEnglishFile) {
  const char* home = std::getenv("FUSEBAY_HOME");
  // Without the variable there is no English file to load, so the test stops here instead of
  // comparing captions that were not translated.
  ASSERT_NE(home, nullptr);
  CMainFrame frame("chinese", home);
  frame.SetLockSource([] { return LockStates{true, true, true}; });
  frame.ApplyStartLanguage();
  // Joins each command's caption and tool tip, so one list comparison covers both and a tool tip
  // left in the old language shows up.
  auto captions = [&] {
    QStringList out;
    for (int id : {cmd::kBack, cmd::kForward, cmd::kUp, cmd::kSearch, cmd::kFolders, cmd::kView})
      out << frame.Command(id)->text() + "|" + frame.Command(id)->toolTip();
    return out;
  };
  const QStringList chinese = captions();
  frame.Command(cmd::kEnglish)->trigger();
  const QStringList english{"Back|Back", "Forward|Forward", "Up|Up", "Search|Search", "Folders|Folders", "View|View"};
  EXPECT_EQ(captions(), english);
  EXPECT_EQ(frame.ToolBar()->windowTitle(), "Toolbar");
  EXPECT_EQ(TopMenus(frame), (QStringList{"&File", "&Operation", "Language", "&Help"}));
  EXPECT_EQ(frame.findChild<QLabel*>("capsLockPane")->text(), "CAP");
  EXPECT_TRUE(polyglotte::PairEnglish());
  // Back to Chinese and to English once more: the captions must equal the first ones each time, so
  // loading the file may not spoil the texts it replaces.
  frame.Command(cmd::kChinese)->trigger();
  EXPECT_EQ(captions(), chinese);
  frame.Command(cmd::kEnglish)->trigger();
  EXPECT_EQ(captions(), english);
  frame.Command(cmd::kChinese)->trigger();
}

// The box that is up next: its title, button captions and picture; it is closed.
struct BoxSeen {
  QString title;
  QStringList buttons;
  QPixmap picture;
};
// open must show a modal box and block until it closes. The timer is set first and fires inside
// the box's event loop, so seen is filled by the time open() returns. If no box is up at that
// moment, seen stays empty and the caller's comparisons fail.
BoxSeen NextBox(const std::function<void()>& open) {
  BoxSeen seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.title = box->windowTitle();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    // The order of a box's buttons depends on the platform's style, so the captions are sorted;
    // the expected lists are sorted too, as in "&No" before "&Yes".
    seen.buttons.sort();
    seen.picture = box->grab();
    box->reject();
  });
  open();
  return seen;
}

// The window keeps its one title in every language; the boxes' titles and buttons, and a status
// shown before the switch, follow the language.
TEST(MainFrameTest, TitleStaysWhileBoxesAndStatusFollowTheLanguage) {
  const char* home = std::getenv("FUSEBAY_HOME");
  ASSERT_NE(home, nullptr);
  CMainFrame frame("english", home);
  frame.ApplyStartLanguage();
  FrameFeedback feedback(frame);
  // Shown by its id, so the frame can show it again in another language: the loop expects the
  // Chinese text first and then "FLASH found" again. Text given to ShowStatus has no id and stays
  // as it is.
  feedback.Status(msg::kFlashFound);
  EXPECT_EQ(frame.StatusText(), "FLASH found");
  struct Language {
    int command;
    QString boxTitle, status;
    QStringList question, information;
    const char* shot;
  } languages[] = {
      {cmd::kChinese, QString::fromUtf8("Vaultdesk - 脱机工程"), QString::fromUtf8("发现FLASH"),
       {QString::fromUtf8("否(&N)"), QString::fromUtf8("是(&Y)")}, {QString::fromUtf8("确定")}, "zh"},
      {cmd::kEnglish, handover::kVaultdeskWindowTitle, "FLASH found", {"&No", "&Yes"}, {"OK"}, "en"},
  };
  // Chinese comes first because the frame starts in English; that way both rounds really change
  // the language.
  for (const Language& l : languages) {
    SCOPED_TRACE(l.shot);
    frame.Command(l.command)->trigger();
    EXPECT_EQ(frame.windowTitle(), QString(handover::kVaultdeskWindowTitle));
    EXPECT_EQ(frame.StatusText(), l.status) << "shown before the switch, now in its language";
    // NextBox rejects the question, so the answer carries no information and is dropped; only the
    // box's title and buttons matter here.
    const BoxSeen question = NextBox([&] { (void)feedback.Confirm(feedback.Text(msg::kFormatFlashQuestion)); });
    EXPECT_EQ(question.title, l.boxTitle);
    EXPECT_EQ(question.buttons, l.question);
    const BoxSeen information = NextBox([&] { feedback.Message(msg::kImportDone); });
    EXPECT_EQ(information.title, l.boxTitle);
    EXPECT_EQ(information.buttons, l.information);
    fb::testing::SaveWindowsShot({{frame.windowTitle(), frame.grab()}, {question.title, question.picture},
                                  {information.title, information.picture}},
                                 std::string("vaultdesk-language-") + l.shot);
  }
  // Another text in the pane is not shown again in the next language.
  frame.ShowStatus("typed");
  frame.Command(cmd::kChinese)->trigger();
  EXPECT_EQ(frame.StatusText(), "typed");
  // The next test finds the built-in texts and Qt's own English.
  frame.Command(cmd::kEnglish)->trigger();
  (void)polyglotte::SetResourceMan(0, "");
  polyglotte::SetPairEnglish(false);
}

// Every question Vaultdesk asks loses projects on Yes (a format, the format at first open, a
// delete): a user pressing Enter keeps them.
TEST(MainFrameTest, QuestionsWhoseYesLosesProjectsAnswerNoToEnter) {
  const char* home = std::getenv("FUSEBAY_HOME");
  ASSERT_NE(home, nullptr);
  CMainFrame frame("english", home);
  frame.ApplyStartLanguage();
  FrameFeedback feedback(frame);
  for (int id : {msg::kFormatFlashQuestion, msg::kFormatCfQuestion, msg::kNoFileSystemFlash, msg::kNoFileSystemCf,
                 msg::kDeleteQuestion}) {
    SCOPED_TRACE(id);
    QString defaultButton;
    QTimer::singleShot(0, [&defaultButton] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Read before the key press, which closes the box. Checking the button's caption as well as
      // the answer shows that Enter reached No itself; if no box came up the caption stays empty
      // and the check fails.
      if (box->defaultButton()) defaultButton = box->defaultButton()->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(feedback.Confirm(feedback.Text(id)));
    EXPECT_EQ(defaultButton, "&No");
  }
  (void)polyglotte::SetResourceMan(0, "");
  // The pair language is reset with a call of its own, next to the resource language above, so
  // that later tests do not start in English.
  polyglotte::SetPairEnglish(false);
}

TEST(MainFrameTest, LockPanesFollowTheKeyboardLights) {
  const auto leds = fb::testing::FreshTestFolder("leds");
  auto light = [&](const std::string& name, int brightness) {
    std::filesystem::create_directories(leds / name);
    std::ofstream(leds / name / "brightness") << brightness << "\n";
  };
  // A folder that does not exist reads as all locks off, not as an error.
  EXPECT_EQ(ReadLockStates(leds / "missing"), LockStates{});
  light("input3::capslock", 0);
  light("input3::numlock", 1);
  light("input7::capslock", 1);  // a second keyboard has it on
  light("input3::scrolllock", 0);
  light("phy0-led", 1);
  // A lock counts as on if any keyboard has its light on: Caps Lock is 0 on input3 but 1 on
  // input7, giving true. The lit phy0-led is no keyboard lock and changes nothing.
  EXPECT_EQ(ReadLockStates(leds), (LockStates{true, true, false}));

  CMainFrame frame("chinese", "/nonexistent");
  LockStates states;
  // The source captures states by reference, so each assignment below is what the frame reads at
  // its next CheckStatusText.
  frame.SetLockSource([&] { return states; });
  frame.ApplyStartLanguage();
  auto panes = [&] {
    // The pane ids follow the order of the LockStates fields: Caps Lock, Num Lock, Scroll Lock.
    return QStringList{frame.LockPaneText(59137), frame.LockPaneText(59138), frame.LockPaneText(59139)};
  };
  EXPECT_EQ(panes(), (QStringList{"", "", ""}));
  states = {false, true, false};
  frame.CheckStatusText();
  EXPECT_EQ(panes(), (QStringList{"", QString::fromUtf8("数字"), ""}));
  states = {true, false, true};
  frame.CheckStatusText();
  EXPECT_EQ(panes(), (QStringList{QString::fromUtf8("大写"), "", QString::fromUtf8("滚动")}));
}

// What the core says carries names from media and files (projects, pin files): the status pane
// and the message boxes show them as they stand, markup as text.
TEST(MainFrameTest, NamesWithMarkupAreShownAsText) {
  CMainFrame frame("chinese", "/nonexistent");
  FrameFeedback feedback(frame);
  const std::string name = "<a href='https://example.org'><b>Motor</b></a>";
  frame.ShowStatus(QString::fromStdString(name));
  auto* pane = frame.findChild<QLabel*>("statusPane0");
  ASSERT_TRUE(pane);
  EXPECT_EQ(pane->textFormat(), Qt::PlainText);
  EXPECT_EQ(pane->text().toStdString(), name);

  std::vector<Qt::TextFormat> formats;
  QStringList texts;
  // A repeating timer, since two boxes come up one after the other; ticks with no box open do
  // nothing.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    formats.push_back(box->textFormat());
    texts << box->text();
    // The question has a No button and gets it, which makes Confirm return false; the plain
    // message has none and is closed with OK.
    box->button(box->button(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok)->click();
  });
  answer.start(0);
  feedback.MessageText(name);
  EXPECT_FALSE(feedback.Confirm(name));
  // Exactly two entries: each box was seen once, and neither was left to guess whether its text is
  // markup.
  EXPECT_EQ(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
  EXPECT_EQ(texts, (QStringList{QString::fromStdString(name), QString::fromStdString(name)}));
}

TEST(MainFrameTest, OtherCommandsGoToTheOwner) {
  CMainFrame frame("chinese", "/nonexistent");
  QSignalSpy spy(&frame, &CMainFrame::CommandTriggered);
  for (int id : {cmd::kImport, cmd::kDelete, cmd::kBack, cmd::kAbout}) frame.Command(id)->trigger();
  // One signal for each command, in the order triggered; the first argument of the fourth is the
  // id of About.
  ASSERT_EQ(spy.count(), 4);
  EXPECT_EQ(spy.at(3).at(0).toInt(), cmd::kAbout);
}

}  // namespace
}  // namespace fb::vault

namespace fb::vault {
namespace {

// The pump a long store or copy calls once per block lets the window system's own work through (an
// answered dialog taken off the screen arrives as queued work, the window under it drawn again),
// but no timer: a download or a second command must not start inside the work.
TEST(MainFrameTest, TheWorksPumpLetsWindowWorkThroughButNoTimer) {
  CMainFrame frame("chinese", "/nonexistent");
  frame.show();
  FrameFeedback feedback(frame);
  bool queued = false, timed = false;
  QMetaObject::invokeMethod(&frame, [&] { queued = true; }, Qt::QueuedConnection);
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] { timed = true; });
  // Due at once, so if it has not run after PumpPaint, that is because the pump held it back and
  // not because its time had not come.
  timer.start(0);
  feedback.PumpPaint();
  EXPECT_TRUE(queued);
  EXPECT_FALSE(timed);
  // A single-shot timer turns inactive when it fires; still active means it is waiting and was not
  // lost.
  EXPECT_TRUE(timer.isActive()) << "it runs once the work is over";
}

}  // namespace
}  // namespace fb::vault
