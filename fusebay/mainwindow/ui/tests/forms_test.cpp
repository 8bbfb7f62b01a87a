// The forms as built: the main window's controls, menus and frame handlers, and the three small
// windows of start-up and the link.

#include <QAction>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/fm_hispeed.h"
#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/status_bar_ex.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "base/testing/scoped_process.h"
#include "sim/chip/chip_engine.h"

namespace fb {
namespace {

using testing::MainWindowRig;

// The rig's Create gives a window whose handlers have not been run by the test, so the values
// checked are those of the form as built. The lookups go by objectName, which the tests in both
// test files use to reach controls, so a renamed control fails here first.
TEST(Forms, MainWindowControlsByName) {
  MainWindowRig rig;
  TfrmMain& w = rig.Create();
  // Searching for QObject finds widgets, menus and timers with one call, whatever their class.
  // EXPECT with the name streamed in lets the loop go on after a miss, so one run lists all the
  // missing names.
  for (const char* name :
       {"ToolBar", "BtnOpen", "BtnSave", "BtnOpenProject", "BtnSaveProject", "BtnUndo", "BtnRedo",
        "BtnEdit", "BtnFind", "BtnOneTouch", "BtnSetting", "DownloadPins", "pnlLeft", "Panel4",
        "Panel6", "lblP1", "pnl1", "BtnSelect", "BtnConfig", "BtnRead", "BtnBlank", "BtnProgram",
        "BtnVerify", "BtnErase", "BtnBatch", "BtnTest", "BtnProtect", "BtnUnprotect", "Panel7",
        "pnl2", "lblP2", "BtnBottom", "BtnRight", "HexEditCtrl1", "BinEdit1", "pnlDrag", "Explorer1",
        "pnlDrag2", "pnlPropertyFirst", "PaintBox", "lblDevice", "lblManu", "lblSize", "lblAddSum",
        "lblAlgo", "lblAdapter", "lblFile", "Panel15", "ImgFirst", "ImgSecond", "lblFirst",
        "lblSecond", "Img1", "Img2", "Img3", "StatusBar", "imgStatus", "imgGreen", "imgRed",
        "MainMenu1", "PopupMenu1", "Timer1", "TimerPingFlash", "TimerUpdate", "TimerStatus"}) {
    EXPECT_NE(w.findChild<QObject*>(name), nullptr) << name;
  }
  EXPECT_EQ(testing::Named<QToolButton>(w, "BtnSelect")->text(), QString::fromUtf8("选 择 "));
  EXPECT_EQ(testing::Named<QToolButton>(w, "BtnUnprotect")->text(), QString::fromUtf8("解保护"));
  // isHidden() is used, not isVisible(): a child of a window that has not been shown is never
  // visible, while isHidden() tells whether the child itself was hidden.
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnProtect")->isHidden());
  EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnUnprotect")->isHidden());
  EXPECT_TRUE(testing::Named<QWidget>(w, "BinEdit1")->isHidden());
  EXPECT_TRUE(testing::Named<QLabel>(w, "ImgSecond")->isHidden());
  EXPECT_EQ(testing::Named<QDockWidget>(w, "pnlDrag")->windowTitle(), QString::fromUtf8("工程&配置信息"));
  EXPECT_EQ(testing::Named<QLabel>(w, "lblFirst")->text(), QString::fromUtf8("基本信息"));
  EXPECT_TRUE(testing::Named<QTimer>(w, "Timer1")->isActive());
  EXPECT_EQ(testing::Named<QTimer>(w, "Timer1")->interval(), 1000);
  // These two timers must stand idle in a fresh window. Timer1, in contrast, is running at once
  // with a period of one second.
  EXPECT_FALSE(testing::Named<QTimer>(w, "TimerPingFlash")->isActive());
  EXPECT_FALSE(testing::Named<QTimer>(w, "TimerUpdate")->isActive());
  EXPECT_EQ(testing::Named<QTimer>(w, "TimerStatus")->interval(), 350);
  // -1 is the resting position of the marquee. At that value TimerStatusTimer leaves panel 0
  // alone, as FrameHandlers checks further down.
  EXPECT_EQ(w.MarqueePos(), -1);
  EXPECT_EQ(w.font().pixelSize(), 12);
}

TEST(Forms, MenuMapWithShortcuts) {
  MainWindowRig rig;
  TfrmMain& w = rig.Create();
  const std::pair<const char*, const char*> shortcuts[] = {
      {"menuOpenFile", "Ctrl+O"}, {"menuReLoad", "Ctrl+R"},  {"menuUndo", "Ctrl+Z"},
      {"menuCopy", "Ctrl+C"},     {"menuPaste", "Ctrl+V"},   {"menuFillBuff", "Ctrl+I"},
      {"menuFind", "Ctrl+F"},     {"menuFindNext", "F3"},    {"menuLocate", "Ctrl+L"},
      {"menuEditBuff", "Ctrl+E"}, {"menuSelect", "F2"},      {"menuConfig", "Ctrl+G"},
      {"menuRead", "F4"},         {"menuProgram", "F5"},     {"menuBlank", "F6"},
      {"menuVerify", "F7"},       {"menuErase", "F8"},       {"menuBatchProgram", "F9"},
      {"menuAutoINC", "Ctrl+N"},  {"menuSetting", "Ctrl+S"}, {"menuHelp", "F1"},
      {"menuAbout", "F12"},
  };
  for (auto [name, keys] : shortcuts) {
    QAction* a = w.MenuItem(name);
    // ASSERT, because the next line dereferences the action. A missing menu item ends the test
    // here with its name and does not crash it.
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->shortcut(), QKeySequence(keys)) << name;
  }
  EXPECT_EQ(w.MenuItem("menuRead")->text(), QString::fromUtf8("读取(&R)..."));
  EXPECT_EQ(w.MenuItem("menuRefreshDevice")->text(), QString::fromUtf8("刷新设备(&R)"));
  // Heads in their order.
  QStringList heads;
  // actions() returns the heads in the order the bar shows them, so the comparison pins the order
  // as well as the names. Each head must carry a menu, since a->menu() is dereferenced unchecked.
  for (QAction* a : w.menuBar()->actions()) heads << a->menu()->objectName();
  EXPECT_EQ(heads, QStringList({"hmenuFile", "hmenuEdit", "hmenuProject", "hmenuChip", "hmenuOption",
                                "hmenuDevice", "hmenuHelp", "English1"}));
  // Commands still to come are offered but disabled; exit and the update tick work.
  for (const char* name : {"menuProgram"}) EXPECT_FALSE(w.MenuItem(name)->isEnabled()) << name;
  for (const char* name : {"menuSetting", "cnsVersion", "menuRefreshDevice", "menuAbout"})
    EXPECT_TRUE(w.MenuItem(name)->isEnabled()) << name;
  EXPECT_TRUE(w.MenuItem("menuExit")->isEnabled());
  EXPECT_TRUE(w.MenuItem("menuSelect")->isEnabled());
  for (const char* name : {"menuOpenFile", "menuCopy", "rmenuCopy", "menuUndo", "N9"})
    EXPECT_TRUE(w.MenuItem(name)->isEnabled()) << name;
  EXPECT_TRUE(w.MenuItem("menuAutoUpdate")->isCheckable());
  for (const char* hidden : {"menuTestP", "N34", "menuSetNandBuff", "menuTTLCMOS"})
    EXPECT_FALSE(w.MenuItem(hidden)->isVisible()) << hidden;
  EXPECT_TRUE(w.MenuItem("menuAutoProgram")->isVisible());

  // Clearing the device menu keeps its separator and refresh entry.
  QMenu* device = w.MenuHead("hmenuDevice");
  // Both insertions go before whatever entry is first at that moment, so 设备1 goes in front of the
  // separator and 设备0 then goes in front of 设备1. The clearing has to remove both and leave N13 and
  // the refresh entry behind.
  device->insertAction(device->actions().first(), new QAction("设备1", device));
  device->insertAction(device->actions().first(), new QAction("设备0", device));
  w.ClearDeviceMenu();
  // The size is asserted because the two lines below index into the list.
  ASSERT_EQ(device->actions().size(), 2);
  EXPECT_EQ(device->actions()[0]->objectName(), "N13");
  EXPECT_EQ(device->actions()[1]->objectName(), "menuRefreshDevice");
}

// The handlers are called directly and no events are pumped between the calls, so the real timers
// cannot add steps of their own and the marquee positions can be counted exactly.
TEST(Forms, FrameHandlers) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // Resizing keeps panel 1 and puts the light 5 pixels from the right edge.
  testing::StatusBarOf(w).resize(900, testing::StatusBarOf(w).height());
  // At a width of 900, panels 0, 1 and 4 take 550 + 160 + 115 = 825 pixels, which leaves 75 for
  // the rest of the bar.
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(0), 550);
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(1), 160);
  EXPECT_EQ(testing::StatusBarOf(w).PanelWidth(4), 115);
  // The expected x is worked out from the light's own width, so a picture of another size still
  // passes. A light 16 pixels wide, for example, would stand at 900 - 16 - 5 = 879.
  EXPECT_EQ(testing::Named<QLabel>(w, "imgStatus")->x(), 900 - testing::Named<QLabel>(w, "imgStatus")->width() - 5);
  EXPECT_EQ(testing::Named<QLabel>(w, "imgStatus")->y(), 4);

  // The marquee of a 500-pixel panel runs through 63 positions.
  testing::StatusBarOf(w).SetPanelWidth(0, 500);
  // From position 0, 62 ticks lead to position 62, the last of the positions 0 to 62, and the tick
  // after that wraps to 0. The text then starts with 61 blanks, one fewer than the position
  // reached.
  w.SetMarqueePos(0);
  for (int step = 0; step < 62; ++step) w.TimerStatusTimer();
  EXPECT_EQ(w.MarqueePos(), 62);
  EXPECT_TRUE(testing::StatusBarOf(w).PanelText(0).startsWith(QString(61, ' ') + QString::fromUtf8("请")));
  w.TimerStatusTimer();
  EXPECT_EQ(w.MarqueePos(), 0);
  // With the marquee at rest a tick must not overwrite what other code put in the panel, so the
  // text set on the next line has to survive it.
  w.SetMarqueePos(-1);
  testing::StatusBarOf(w).SetPanelText(0, "still");
  w.TimerStatusTimer();
  EXPECT_EQ(testing::StatusBarOf(w).PanelText(0), "still");

  // A flat button left looking hot is drawn plain again.
  testing::Named<QToolButton>(w, "BtnRead")->setAttribute(Qt::WA_UnderMouse, true);
  // The mark was set by hand above, since no real mouse takes part. With no pointer over the
  // button, this tick has to take the mark away.
  w.Timer1Timer();
  EXPECT_FALSE(testing::Named<QToolButton>(w, "BtnRead")->testAttribute(Qt::WA_UnderMouse));

  // The first page of the chip pane.
  testing::Named<QFrame>(w, "pnlPropertyFirst")->hide();
  // The page was hidden just above, so its being visible afterwards is the work of this click.
  w.Display().lblFirstClick();
  EXPECT_TRUE(w.Display().InfoPageFirst());
  EXPECT_TRUE(testing::Named<QFrame>(w, "pnlPropertyFirst")->isVisible());
  // The pixmaps are compared as images because QPixmap has no comparison of contents, while QImage
  // compares pixel by pixel.
  EXPECT_EQ(testing::Named<QLabel>(w, "ImgSecond")->pixmap().toImage(),
            testing::Named<QLabel>(w, "Img1")->pixmap().toImage());

  // Operation buttons stack by the pitch, the hidden ones skipped (this chip has no
  // configuration button).
  testing::Named<QToolButton>(w, "BtnBlank")->hide();
  w.Operations().LayoutOperationButtons();
  // BtnBlank lies hidden between these two, so their distance is a single pitch only if its place
  // was closed up. A gap left for it would give 108 or 96, and neither passes the check below.
  const int pitch = testing::Named<QToolButton>(w, "BtnProgram")->y() - testing::Named<QToolButton>(w, "BtnRead")->y();
  EXPECT_TRUE(pitch == 54 || pitch == 48);
  EXPECT_EQ(testing::Named<QToolButton>(w, "BtnRead")->y(), testing::Named<QToolButton>(w, "BtnSelect")->y() + pitch);
  EXPECT_EQ(testing::Named<QToolButton>(w, "BtnVerify")->y(), testing::Named<QToolButton>(w, "BtnProgram")->y() + pitch);
}

// A simulated programmer whose state cannot be saved (a full disk: here no file may pass 4 KiB)
// says so in the status line while it lasts, not only on the terminal nobody watches.
TEST(Forms, AStateThatCannotBeSavedShowsInTheStatusLine) {
  MainWindowRig rig;
  // The simulator is replaced before Start, so the window links to one that keeps its state in a
  // folder. The new simulator needs its chip engines installed again.
  rig.sim = std::make_shared<sim::Simulator>(rig.clock, testing::FreshTestFolder("state"));
  sim::InstallChipEngines(*rig.sim);
  TfrmMain& w = rig.Start();
  TStatusBarEx& bar = testing::StatusBarOf(w);
  w.SetMarqueePos(0);
  w.TimerStatusTimer();
  EXPECT_TRUE(bar.PanelText(0).contains(QString::fromUtf8("请尽量避免"))) << bar.PanelText(0).toStdString();

  {
    // The limit holds only inside this block. The state change is made within it, so the save that
    // it sets off fails, and the checks after the block run with room on the disk again.
    testing::FullDisk full(4096);
    rig.unit().UpdateState([](sim::UnitState& s) { s.led = 7; });
  }
  // Two ticks, because the warning has to stay: a message shown for one tick and then replaced by
  // the marquee would fail on the second round. No save happens between the ticks, so the failure
  // still stands.
  for (int step = 0; step < 2; ++step) {
    w.TimerStatusTimer();
    EXPECT_TRUE(bar.PanelText(0).startsWith("simulated programmer: cannot write")) << bar.PanelText(0).toStdString();
    EXPECT_TRUE(bar.PanelText(0).contains("unit0.state")) << bar.PanelText(0).toStdString();
  }

  // With room again the next save succeeds, and the warning comes back.
  rig.unit().UpdateState([](sim::UnitState& s) { s.led = 0; });
  w.TimerStatusTimer();
  EXPECT_TRUE(bar.PanelText(0).contains(QString::fromUtf8("请尽量避免"))) << bar.PanelText(0).toStdString();
}

TEST(Forms, ModelDialog) {
  const std::pair<const char*, int> rows[] = {
      {"rdbBrisk3K", 1}, {"rdbBriskR8", 2}, {"rdbBriskR5", 4}, {"rdbTiny", 8}};
  for (auto [radio, code] : rows) {
    // A new dialog for each row, so the preselected button is checked every time and no choice
    // carries over. The first row picks the button that is already checked and must still yield
    // code 1.
    TfrmType d;
    EXPECT_TRUE(testing::Named<QRadioButton>(d, "rdbBrisk3K")->isChecked()) << "selected when created";
    EXPECT_TRUE(testing::Named<QPushButton>(d, "BtnDetect")->isHidden());
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("型号"));
    EXPECT_EQ(testing::Named<QGroupBox>(d, "GroupBox1")->title(), QString::fromUtf8("未发现编程器，请您选择编程器型号"));
    EXPECT_EQ(testing::Named<QRadioButton>(d, "rdbBrisk3K")->property("Tag").toInt(), 1);
    d.findChild<QRadioButton*>(radio)->setChecked(true);
    // The dialog is never executed: click() runs the button's handler at once, and result() can be
    // read without an event loop.
    testing::Named<QPushButton>(d, "BtnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ModelCode(), code) << radio;
  }
  TfrmType d;
  testing::Named<QPushButton>(d, "BtnCancel")->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // A cancelled dialog gives code 0, which none of the four models uses, so a caller can tell a
  // refusal from a choice.
  EXPECT_EQ(d.ModelCode(), 0);
}

TEST(Forms, SpeedNotice) {
  TfmHispeed adapter;
  // The kind is chosen before the window is shown. Kind 0 brings the adapter text with its
  // picture, kind 1 the shorter text without the picture.
  adapter.SetNoticeKind(0);
  adapter.show();
  EXPECT_EQ(adapter.windowTitle(), QString::fromUtf8("提示"));
  EXPECT_TRUE(testing::Named<QPlainTextEdit>(adapter, "Memo1")->toPlainText().startsWith(QString::fromUtf8("请使用Briskcut专用于SUNPLUS的适配座：")));
  EXPECT_TRUE(testing::Named<QPlainTextEdit>(adapter, "Memo1")->toPlainText().endsWith(QString::fromUtf8("芯片在转换座上的放置方法：芯片的缺口向下，靠底放。")));
  EXPECT_TRUE(testing::Named<QLabel>(adapter, "Image1")->isVisible());

  TfmHispeed faster;
  faster.SetNoticeKind(1);
  faster.show();
  EXPECT_EQ(testing::Named<QPlainTextEdit>(faster, "Memo1")->toPlainText(),
            QString::fromUtf8("选择“芯片名称@HiSpd”型号，并使用Briskcut专用于SUNPLUS的适配座，可以提高芯片的编程速度。"));
  EXPECT_FALSE(testing::Named<QLabel>(faster, "Image1")->isVisible());
  EXPECT_EQ(faster.width(), 280);
  testing::Named<QPushButton>(faster, "Button1")->click();
  EXPECT_FALSE(faster.isVisible());
}

TEST(Forms, WaitWindowLayout) {
  TfrmFloatInfo wait;
  // The parts must fit in 223 by 36 pixels: the picture area ends at x = 59 and y = 34, and the
  // caption starts at x = 68, which leaves 9 pixels between them.
  EXPECT_EQ(wait.size(), QSize(223, 36));
  EXPECT_EQ(testing::Named<QWidget>(wait, "PaintBox")->geometry(), QRect(10, 1, 49, 33));
  EXPECT_EQ(testing::Named<QLabel>(wait, "lblInfor")->text(), "Please Waiting...");
  EXPECT_EQ(testing::Named<QLabel>(wait, "lblInfor")->pos(), QPoint(68, 10));
  EXPECT_EQ(testing::Named<QTimer>(wait, "Timer")->interval(), 400);
  // The window must stay above the others and have no frame of its own. Without a frame the size
  // checked above is all that the user sees.
  EXPECT_TRUE(wait.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(wait.windowFlags() & Qt::FramelessWindowHint);
  // Four different pictures.
  for (int i = 1; i < TfrmFloatInfo::kFrames; ++i)
    EXPECT_NE(wait.WaitFrame(0).toImage(), wait.WaitFrame(i).toImage());
}

}  // namespace
}  // namespace fb
