// The Explorer pane, the window frame (pane buttons, device menu, engineering keys, menu look,
// language switch, help) and the small dialogs: settings, NAND window, protect, upgrade, about.

#include <sys/stat.h>
#include <utime.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/paths.h"
#include "fusebay/common/ui/form_language.h"
#include "fusebay/controls/ui/explore_list.h"
#include "fusebay/controls/ui/explorer.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/firmware_file.h"
#include "fusebay/mainwindow/small_dialogs.h"
#include "fusebay/mainwindow/ui/features/explorer_pane.h"
#include "fusebay/mainwindow/ui/features/small_dialog_commands.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/frm_about.h"
#include "fusebay/mainwindow/ui/frm_protect.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/frm_upgrade.h"
#include "fusebay/mainwindow/ui/menu_style.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/mainwindow/ui/tests/project_steps.h"
#include "sim/chip/chip_engine.h"
#include "tools/fusebay_sim/sim_tool.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "sim/chip/chip_core.h"
#include "sim/descriptor/descriptor.h"

namespace fb {
namespace {

using testing::MainWindowRig;
using testing::Named;

// The lines of an Explorer section as "title|line" rows (titles marked with "#").
std::vector<std::string> SectionLines(TExplorer& e, int section) {
  std::vector<std::string> out;
  TExploreList* list = e.List(section);
  for (int k = 0; k < list->GetListLines(); ++k) {
    // Line reports through this reference whether the row is a title. It starts as false for each
    // row, so a title's mark cannot leak into the row after it.
    bool title = false;
    const QString line = list->Line(k, title);
    out.push_back((title ? "#" : "") + line.toStdString());
  }
  return out;
}

TEST(ExplorerPaneTest, SectionsFillAndDoubleClicksOpenTheirDialogs) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  TExplorer& e = w.Explorer().Explorer();
  // The expected texts come from Msg, not from literals, so the check follows the language that is
  // set when the test runs.
  EXPECT_EQ(e.Title(1).toStdString(), Msg(S_SerialNumber));
  EXPECT_EQ(SectionLines(e, 1), (std::vector<std::string>{"#" + Msg(S_SN_DefaultAlgo), Msg(S_SerialNumber_Close)}));
  EXPECT_EQ(e.Title(2).toStdString(), Msg(S_ConfiguraitonInfo));
  EXPECT_EQ(e.List(2)->Items(), 0) << "the chip has no configuration file";

  const auto folder = testing::FreshTestFolder("explorer");
  std::ofstream(folder / "job.prj") << "x";
  const utimbuf times{1236211200 + 43200, 1236211200 + 43200};  // noon UTC, 5 March 2009
  // Noon UTC falls on 5 March in every zone from UTC-12 to just short of UTC+12, so the date shown
  // does not depend on the time zone of the machine running the test.
  ASSERT_EQ(::utime((folder / "job.prj").c_str(), &times), 0);
  w.ShowProjectInfo((folder / "job.prj").string());
  std::string crc;
  // The checksum is taken from the hex view itself, so the expected line holds for whatever the
  // buffer contains at this point.
  testing::HexView(w).GetCRC(true, crc);
  EXPECT_EQ(SectionLines(e, 0), (std::vector<std::string>{"#job.prj", "Modify: 2009.03.05", "CRC: " + crc,
                                                          Msg(S_UnProtectMode)}));

  // Section 2 of a chip without a configuration file does nothing; section 1 opens the
  // serial-number dialog, and the section shows what it left.
  {
    // The watch counts modal dialogs while it lives. Its block ends before the answer for the
    // serial-number dialog is set up, so the two do not overlap. Section 7, which the pane does
    // not fill here, is tried along with section 2.
    testing::ModalWatch none;
    w.Explorer().Explorer1DbClickExploreList(2);
    w.Explorer().Explorer1DbClickExploreList(7);
    testing::Pump();
    EXPECT_EQ(none.seen(), 0);
  }
  // The answer has to be in place before the double click, because a modal dialog holds up the
  // call that opens it until somebody closes it.
  auto answer = testing::ModalAnswer::For<TfrmAutoInc>([](TfrmAutoInc& d) { d.reject(); });
  w.Explorer().Explorer1DbClickExploreList(1);
  EXPECT_EQ(answer->answered(), 1);

  // A chip with configuration items shows one entry per item.
  ASSERT_EQ(w.SelectChip("MICROCHIP", "PIC16F628A"), 1);
  EXPECT_EQ(e.List(2)->Items(), 3);
  const auto lines = SectionLines(e, 2);
  // Titles carry the "#" that SectionLines adds, so this finds the entry's heading and not a plain
  // line with the same text.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#ID字"), lines.end());
}

// Each pane is hidden and brought back by its own button, once docked and once floating. The pane
// has to return in the state it had when it was hidden.
TEST(WindowFrameTest, PaneButtonsHideAndBringBackWhereTheyWere) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  auto* right = Named<QDockWidget>(w, "pnlDrag");
  auto* button = Named<QToolButton>(w, "BtnRight");
  // A disabled button ignores click(), and a pane already hidden would be shown by the first
  // click, so both are settled before the test starts to press.
  ASSERT_TRUE(button->isEnabled());
  ASSERT_TRUE(right->isVisible());
  button->click();
  EXPECT_FALSE(right->isVisible());
  button->click();
  EXPECT_TRUE(right->isVisible());
  EXPECT_FALSE(right->isFloating());
  EXPECT_EQ(w.dockWidgetArea(right), Qt::RightDockWidgetArea);
  auto* bottom = Named<QDockWidget>(w, "pnlDrag2");
  // Floated before the first click, so the button has to remember the floating state across the
  // hiding and not dock the pane again.
  bottom->setFloating(true);
  Named<QToolButton>(w, "BtnBottom")->click();
  EXPECT_FALSE(bottom->isVisible());
  Named<QToolButton>(w, "BtnBottom")->click();
  EXPECT_TRUE(bottom->isVisible());
  EXPECT_TRUE(bottom->isFloating()) << "a floating pane comes back as its window";
}

// The rig gets two simulated programmers, so the menu should hold two device entries above the
// separator and the refresh entry, four actions in all.
TEST(WindowFrameTest, DeviceMenuListsEveryProgrammerHighestFirst) {
  MainWindowRig rig({sim::UnitConfig{}, sim::UnitConfig{}});
  TfrmMain& w = rig.Start();
  QMenu* device = w.MenuHead("hmenuDevice");
  w.MenuItem("menuRefreshDevice")->trigger();
  EXPECT_EQ(w.Frame().AttachedDevices(), 2);
  QList<QAction*> entries = device->actions();
  ASSERT_EQ(entries.size(), 4);
  const QString label = QString::fromStdString(Msg(S_Device));
  EXPECT_EQ(entries[0]->text(), label + "1");
  EXPECT_EQ(entries[1]->text(), label + "0");
  EXPECT_EQ(entries[2]->objectName(), "N13");
  EXPECT_EQ(entries[3]->objectName(), "menuRefreshDevice");
  // The entries run from the highest index down, so device n is entry 1 - n. With device 0 open,
  // entries[1] carries the check mark and entries[0] stands for the other programmer.
  const int open = w.pBasicComm()->DeviceIndex();
  EXPECT_TRUE(entries[1 - open]->isChecked());
  EXPECT_FALSE(entries[open]->isChecked());
  // This triggers the entry of the programmer that is not open. The link must stay where it was,
  // and the check mark must still stand at the open one afterwards.
  entries[open]->trigger();
  EXPECT_EQ(w.pBasicComm()->DeviceIndex(), open) << "choosing an entry changes nothing";
  EXPECT_TRUE(entries[1 - open]->isChecked());
  w.MenuItem("menuRefreshDevice")->trigger();
  // The list is read afresh after the refresh. The pointers in entries belong to the menu as it
  // was before and are not used from here on.
  EXPECT_EQ(device->actions().size(), 4) << "a refresh replaces the entries";
  w.Frame().ClearDeviceMenu();
  EXPECT_EQ(device->actions().size(), 2);
}

TEST(WindowFrameTest, OnlyCtrlAltTOrF5RevealTheEngineeringEntry) {
  MainWindowRig rig;
  rig.engineering = true;  // without it no chord reveals anything (the console's own test)
  TfrmMain& w = rig.Start();
  // Each row gives a chord and whether it reveals the entries. Ctrl and Alt are both needed: one
  // of them alone does not do, nor does Ctrl with Shift. Shift on top of Ctrl+Alt does no harm, as
  // the last row shows.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool reveals;
  } cases[] = {
      {Qt::Key_T, Qt::ControlModifier, false},
      {Qt::Key_T, Qt::AltModifier, false},
      {Qt::Key_F5, Qt::NoModifier, false},
      {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, false},
      {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, true},
      {Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, true},
      {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true},
  };
  testing::ModalWatch programDialog;  // F5 alone is the program command's key
  for (const Case& c : cases) {
    // The flag and the menu entry are put back before each chord, so a reveal by an earlier row
    // cannot pass for the work of this one.
    w.SetEngineeringMenuShown(false);
    w.MenuItem("menuTestP")->setVisible(false);
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    // The key goes to the hex view, not to the window, so the chord must work from the buffer view
    // as well. sendEvent delivers it at once, and the results can be read on the next line.
    QCoreApplication::sendEvent(&testing::HexView(w), &press);
    EXPECT_EQ(w.EngineeringMenuShown(), c.reveals) << c.key << " " << c.mods;
    EXPECT_EQ(w.MenuItem("menuTestP")->isVisible(), c.reveals);
    EXPECT_EQ(w.MenuItem("N34")->isVisible(), c.reveals);
  }
}

TEST(WindowFrameTest, MenusMeasureByTheScreenAndDrawTheirOwnLook) {
  TMenuStyle style(120, MenuColorsFor(0xC0C0C0));
  QStyleOptionMenuItem item;
  item.menuItemType = QStyleOptionMenuItem::Normal;
  item.text = "Open";
  item.fontMetrics = QFontMetrics(QFont());
  // The 10 by 10 passed in is what a plain style would start from. This style sets its own
  // measures: 212 by 27 for an item and 212 by 5 for a separator, with 212 as the least width and
  // not a fixed one.
  EXPECT_EQ(style.sizeFromContents(QStyle::CT_MenuItem, &item, {10, 10}, nullptr), QSize(212, 27));
  item.menuItemType = QStyleOptionMenuItem::Separator;
  EXPECT_EQ(style.sizeFromContents(QStyle::CT_MenuItem, &item, {10, 10}, nullptr), QSize(212, 5));
  // Back to a normal item, since the separator type set above would give the fixed small size
  // whatever the text. The tab splits the caption from the shortcut, and sixty wide letters are
  // more than the least width can hold.
  item.menuItemType = QStyleOptionMenuItem::Normal;
  item.text = QString(60, 'W') + "\tCtrl+W";
  EXPECT_GT(style.sizeFromContents(QStyle::CT_MenuItem, &item, {10, 10}, nullptr).width(), 212)
      << "a long caption is never cut";

  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_NE(w.Frame().MenuStyle(), nullptr);
  // The bar and the head must share the one style object that the frame owns, otherwise they would
  // be drawn in two different looks.
  EXPECT_EQ(w.MenuHead("hmenuFile")->style(), w.Frame().MenuStyle());
  EXPECT_EQ(w.menuBar()->style(), w.Frame().MenuStyle());
  QMenu* file = w.MenuHead("hmenuFile");
  // popup() returns at once, unlike exec(), so the test can pump the events that draw the menu,
  // mark an entry as active and take the picture while it is open.
  file->popup(w.mapToGlobal(QPoint(10, 30)));
  testing::Pump();
  file->setActiveAction(w.MenuItem("menuOpenFile"));
  testing::SaveFormShot(*file, "menu_file");
  file->hide();
}

TEST(WindowFrameTest, LanguageSwitchRetranslatesOpenWindowsAndComesBack) {
  MainWindowRig rig({sim::UnitConfig{}, sim::UnitConfig{}});
  TfrmMain& w = rig.Start();
  w.MenuItem("menuRefreshDevice")->trigger();
  ASSERT_EQ(w.MenuHead("hmenuDevice")->actions().size(), 4);
  // The Chinese captions are kept before any switch. At the end they are the measure of whether
  // the way back restores the same texts.
  const QString fileZh = w.MenuHead("hmenuFile")->title();
  SettingsGroup settings;
  // This dialog stays open through both switches, so it shows that windows already on the screen
  // are translated too, not only those opened later.
  TfrmSetting open(settings, *w.pBasicInfo(), true, &w);
  open.show();
  const QString okZh = testing::Named<QPushButton>(open, "BtnOK")->text();

  // Refused while the project is protected: nothing changes.
  w.State().ProjectState.ProtectMode = true;
  w.MenuItem("enVersion")->trigger();
  EXPECT_EQ(LanguageCode(), 67);
  EXPECT_TRUE(w.MenuItem("cnsVersion")->isChecked());
  w.State().ProjectState.ProtectMode = false;

  w.MenuItem("enVersion")->trigger();
  EXPECT_EQ(LanguageCode(), 69);
  EXPECT_TRUE(w.MenuItem("enVersion")->isChecked());
  EXPECT_EQ(w.MenuHead("hmenuFile")->title(), "&File");
  EXPECT_EQ(testing::Named<QPushButton>(open, "BtnOK")->text(), "OK") << "an open dialog follows";
  EXPECT_EQ(w.Explorer().Explorer().Title(1).toStdString(), Msg(S_SerialNumber));
  EXPECT_EQ(w.MenuHead("hmenuDevice")->actions().size(), 2) << "the device entries wait for the next refresh";
  // A window opened afterwards comes up in English too.
  TfrmNandBgnEnd later(w.State().NandRange, w.State().ChipOptions.NandRealEnd, &w);
  later.show();
  EXPECT_EQ(testing::Named<QPushButton>(later, "BtnCancel")->text(), "Cancel");
  testing::SaveFormShot(w, "main_window_english");
  w.MenuHead("hmenuChip")->popup(w.mapToGlobal(QPoint(120, 30)));
  testing::Pump();
  testing::SaveFormShot(*w.MenuHead("hmenuChip"), "menu_chip_english");
  w.MenuHead("hmenuChip")->hide();

  // A text the program writes after a switch is never put back to an older one.
  testing::Named<QCheckBox>(open, "ckbCheckPin")->setText("custom");
  w.MenuItem("cnsVersion")->trigger();
  EXPECT_EQ(LanguageCode(), 67);
  EXPECT_EQ(testing::Named<QCheckBox>(open, "ckbCheckPin")->text(), "custom");
  EXPECT_EQ(testing::Named<QPushButton>(later, "BtnCancel")->text(), QString::fromUtf8("取 消"));
  EXPECT_EQ(w.MenuHead("hmenuFile")->title(), fileZh);
  EXPECT_EQ(testing::Named<QPushButton>(open, "BtnOK")->text(), okZh);
}

TEST(WindowFrameTest, HelpOpensTheLanguagesLocalFile) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  std::vector<QUrl> opened;
  // DesktopOpenerHook returns a reference to an opener shared by the whole program. The
  // replacement notes the address, so nothing is really opened on the desktop.
  DesktopOpener saved = DesktopOpenerHook();
  DesktopOpenerHook() = [&](const QUrl& url) {
    opened.push_back(url);
    return false;  // the desktop's failure is not reported
  };
  w.MenuItem("menuHelp")->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].isLocalFile());
  EXPECT_EQ(opened[0].toLocalFile().toStdString(), (ProgramFolder() / "BriskcutHelp_ch.chm").string());
  // The usual opener goes back, because the replacement refers to the local list, which ends with
  // this test.
  DesktopOpenerHook() = saved;
}

// --- the small dialogs -----------------------------------------------------------------------------

TEST(SmallDialogsTest, SettingsStoreFlagsAndTheZonesOfTheChip) {
  // Four boxes are offered and the loop ticks all but the fourth. With the hex view shown, a zone
  // is stored as 'I' when it is present and ticked, otherwise as 'E'. In the second row zones 1
  // and 2 become 'E' although their boxes are ticked, because the chip lacks them. With the hex
  // view not shown, the stored zones must stay as they were.
  struct Case {
    const char* name;
    std::array<bool, 4> present;
    bool hexShown;
    std::array<int, 4> zones;
  } cases[] = {
      {"all zones", {true, true, true, true}, true, {'I', 'I', 'I', 'E'}},
      {"zones 0 and 3", {true, false, false, true}, true, {'I', 'E', 'E', 'E'}},
      {"fuse map", {true, true, true, true}, false, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    CBasicInfo chip;
    for (int k = 0; k < 4; ++k) {
      chip.Zone[static_cast<std::size_t>(k)].Present = c.present[static_cast<std::size_t>(k)];
      chip.Zone[static_cast<std::size_t>(k)].Name = "Z" + std::to_string(k);
    }
    SettingsGroup s;
    // The two flags start as the opposite of what the test will choose, and the zones start as 1
    // to 4, which are neither 'I' nor 'E', so a value that OK did not write can be told from one
    // it did.
    s.PinsCheck = false;
    s.CheckSumIncludeSN = true;
    s.CheckSumZones = {1, 2, 3, 4};
    // The last argument false leaves the pin-check box disabled. Setting it from code works all
    // the same, and OK then stores the flag.
    TfrmSetting d(s, chip, false);
    d.SetHexViewShown(c.hexShown);
    d.Prepare();
    EXPECT_FALSE(testing::Named<QCheckBox>(d, "ckbCheckPin")->isEnabled()) << c.name;
    EXPECT_TRUE(testing::Named<QRadioButton>(d, "rdbIncludeSN")->isChecked()) << c.name;
    for (int k = 0; k < 4; ++k) {
      // isVisibleTo asks whether the box would show if the dialog did. That matters here because
      // the dialog is never shown and isVisible() would be false for every box.
      EXPECT_EQ(testing::Named<QCheckBox>(d, ("ckbZone" + std::to_string(k)).c_str())->isVisibleTo(&d), c.present[static_cast<std::size_t>(k)]) << c.name;
      testing::Named<QCheckBox>(d, ("ckbZone" + std::to_string(k)).c_str())->setChecked(k != 3);
    }
    EXPECT_EQ(testing::Named<QCheckBox>(d, "ckbZone0")->text(), "Z0");
    testing::Named<QCheckBox>(d, "ckbCheckPin")->setChecked(true);
    testing::Named<QRadioButton>(d, "rdbExceptSN")->setChecked(true);
    testing::Named<QPushButton>(d, "BtnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << c.name;
    EXPECT_TRUE(s.PinsCheck) << c.name;
    EXPECT_FALSE(s.CheckSumIncludeSN) << c.name;
    EXPECT_EQ(s.CheckSumZones, c.zones) << c.name;
  }
}

TEST(SmallDialogsTest, SettingsCommandRemembersAndSumsWhatOkChose) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // The answer runs while the dialog is open. It unticks zone 0 and presses OK, so the checks
  // after the click see the outcome of a finished command.
  auto answer = testing::ModalAnswer::For<TfrmSetting>([](TfrmSetting& d) {
    testing::SaveFormShot(d, "settings_dialog");
    EXPECT_TRUE(testing::CaptionsFitWhenWide(d, "settings_dialog_wide"));
    testing::Named<QCheckBox>(d, "ckbZone0")->setChecked(false);
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  Named<QToolButton>(w, "BtnSetting")->click();
  ASSERT_EQ(answer->answered(), 1);
  EXPECT_EQ(w.State().Settings.CheckSumZones[0], 'E');
  const tgFormOption& r = w.FormOptions()[foSetting];
  // Find turns the kind and name of the control into the place of its state in CheckState. The 0
  // there is the unticked box as it is remembered for the form.
  EXPECT_EQ(r.CheckState[static_cast<std::size_t>(r.Find(ControlKind::CheckBox, "ckbZone0"))], 0);
}

TEST(SmallDialogsTest, NandWindowTable) {
  // The end is start + size - 1, with item 0 for 1 MB and item 1 for 2 MB: 0x100000 with item 1
  // gives 0x2FFFFF. 0x7E00000 with 2 MB ends at 0x7FFFFFF, exactly the chip's end, and is taken;
  // 0x7F00000 would end at 0x80FFFFF and is refused. Above 0xFFF00000 just 1 MiB is left in 32
  // bits, so a longer window would wrap round to a small address that looks fine.
  struct Case {
    const char* name;
    NandRangeGroup stored;
    QString typed;
    int item;
    bool accepted;
    NandRangeGroup expected;
  } cases[] = {
      {"8 MB above 1 MB to 2 MB", {0x100000, 0x8FFFFF}, "00100000", 1, true, {0x100000, 0x2FFFFF}},
      {"empty start is 0", {0, 0x7FFFFF}, "", 0, true, {0, 0xFFFFF}},
      {"lower case", {0, 0x7FFFFF}, "ab0000", 0, true, {0xAB0000, 0xAB0000 + 0xFFFFF}},
      {"the chip's last megabytes", {0, 0x7FFFFF}, "07E00000", 1, true, {0x7E00000, 0x7FFFFFF}},
      {"past the chip's end refused", {0, 0x7FFFFF}, "07F00000", 1, false, {0, 0x7FFFFF}},
      {"past 4 GiB refused", {0, 0x7FFFFF}, "FFF00000", 3, false, {0, 0x7FFFFF}},
  };
  // The 128 MiB of K9F1G08U0D.
  constexpr std::uint32_t kChipEnd = 0x7FFFFFF;
  for (const Case& c : cases) {
    // The dialog works on this copy through a reference. After a refusal the copy must still equal
    // the stored window, which the last two rows of the table expect.
    NandRangeGroup range = c.stored;
    TfrmNandBgnEnd d(range, kChipEnd);
    // The first row also checks how a stored window is shown: 0x8FFFFF - 0x100000 + 1 = 0x800000,
    // so the list must stand at 8M, and the start is written with eight digits.
    if (std::string(c.name).starts_with("8 MB")) {
      EXPECT_EQ(testing::Named<QLineEdit>(d, "edBgn")->text(), "00100000");
      EXPECT_EQ(testing::Named<QComboBox>(d, "cmbSizes")->currentText(), "8M Bytes");
      EXPECT_EQ(testing::Named<QComboBox>(d, "cmbSizes")->count(), 16);
      EXPECT_TRUE(testing::CaptionsFitWhenWide(d));
      testing::SaveFormShot(d, "nand_window_dialog");
    }
    testing::Named<QLineEdit>(d, "edBgn")->setText(c.typed);
    testing::Named<QComboBox>(d, "cmbSizes")->setCurrentIndex(c.item);
    testing::Named<QPushButton>(d, "BtnOK")->click();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.name;
    EXPECT_EQ(range.BgnAdr, c.expected.BgnAdr) << c.name;
    EXPECT_EQ(range.EndAdr, c.expected.EndAdr) << c.name;
    // The problem text and the refusal go together: a refused window always has a reason to show,
    // and an accepted one has none.
    EXPECT_EQ(d.Problem().isEmpty(), c.accepted) << c.name;
  }
  // The end lies below the start, so the size worked out from it matches no entry. The list has to
  // fall back to its first item and not stand empty.
  NandRangeGroup reversed{0x200000, 0x100000};
  TfrmNandBgnEnd d(reversed, kChipEnd);
  EXPECT_EQ(testing::Named<QComboBox>(d, "cmbSizes")->currentIndex(), 0) << "a reversed window still shows an item";
  testing::Named<QLineEdit>(d, "edBgn")->clear();
  // Keys are sent one by one because setText would go past the filter for typed input. The z is
  // dropped and the f is turned into a capital, and Return at the end does not pad the number.
  QTest::keyClicks(testing::Named<QLineEdit>(d, "edBgn"), "1fz\r");
  EXPECT_EQ(testing::Named<QLineEdit>(d, "edBgn")->text(), "1F") << "only hex digits, in capitals";
}

class FakeSteps : public IProtectSteps {
 public:
  // The result that Protect and Unprotect give. The other three steps always succeed, so a test
  // can make the middle step fail and see whether the power still goes off.
  ErrorCode op = ec::Ok;
  std::string calls;
  ErrorCode CheckPinContact() override { return Call("P", ec::Ok); }
  ErrorCode PowerOn() override { return Call("N", ec::Ok); }
  ErrorCode Protect() override { return Call("X", op); }
  ErrorCode Unprotect() override { return Call("U", op); }
  ErrorCode PowerOff() override { return Call("F", ec::Ok); }

 private:
  // Adds one letter for each step to calls, so the string shows which steps ran and in what order:
  // "PNXF" is the contact check, power on, protect and power off.
  ErrorCode Call(const char* s, ErrorCode r) {
    calls += s;
    return r;
  }
};

TEST(SmallDialogsTest, ProtectWritesThePasswordFirstAndReportsFailures) {
  testing::FakeZoneData buffer;
  buffer.DefineZone(3, 4, 0, 0x00);
  // The dialog takes the password from the first byte of zone 3 and shows it as two hex digits, so
  // 0x3C has to appear as "3C".
  buffer.Zone(3)[0] = 0x3C;
  FakeSteps steps;
  TfrmProtect protect(buffer, steps);
  EXPECT_EQ(testing::Named<QLineEdit>(protect, "edConfigData")->text(), "3C");
  testing::Named<QLineEdit>(protect, "edConfigData")->setText("a5");
  testing::Named<QPushButton>(protect, "BtnProtect")->click();
  // The typed byte must be in the buffer once the run is over, since that is where the real steps
  // take the password from. Lower-case input is accepted.
  EXPECT_EQ(buffer.Zone(3)[0], 0xA5);
  EXPECT_EQ(steps.calls, "PNXF");
  EXPECT_EQ(testing::Named<QProgressBar>(protect, "ProgressBar1")->value(), 3);
  EXPECT_EQ(protect.StatusText().toStdString(), Msg(S_ProtectOK));
  testing::SaveFormShot(protect, "protect_dialog");
  EXPECT_TRUE(testing::CaptionsFitWhenWide(protect, "protect_dialog_wide"));

  // A locked buffer keeps its byte: nothing is sent with the old one.
  buffer.SetLocked(true);
  steps.calls.clear();
  testing::Named<QLineEdit>(protect, "edConfigData")->setText("11");
  testing::Named<QPushButton>(protect, "BtnProtect")->click();
  EXPECT_EQ(buffer.Zone(3)[0], 0xA5);
  EXPECT_EQ(steps.calls, "");
  // The refusal has to be visible: no step ran, so the status line is the one sign that nothing
  // was done.
  EXPECT_FALSE(protect.StatusText().isEmpty());
  // One that already holds the typed byte (a protected project's own password) goes on.
  testing::Named<QLineEdit>(protect, "edConfigData")->setText("a5");
  // The typed value is compared as a byte, not as text, so "a5" matches the stored 0xA5 although
  // the buffer is still locked.
  testing::Named<QPushButton>(protect, "BtnProtect")->click();
  EXPECT_EQ(steps.calls, "PNXF");
  EXPECT_EQ(protect.StatusText().toStdString(), Msg(S_ProtectOK));
  buffer.SetLocked(false);

  // A refused unprotect is shown and the chip powered off.
  steps.op = ErrorCode(0x90005);
  steps.calls.clear();
  TfrmUnprotect unprotect(buffer, steps);
  testing::Named<QLineEdit>(unprotect, "edConfigData")->clear();
  testing::Named<QPushButton>(unprotect, "Button2")->click();
  EXPECT_EQ(steps.calls, "") << "an empty password is refused";
  testing::Named<QLineEdit>(unprotect, "edConfigData")->setText("A5");
  testing::Named<QPushButton>(unprotect, "Button2")->click();
  // Unprotect fails here, yet the F follows the U: the chip must not be left under power after an
  // error. The status line carries the error code in hex.
  EXPECT_EQ(steps.calls, "PNUF");
  EXPECT_TRUE(unprotect.StatusText().contains("90005"));
  EXPECT_EQ(testing::Named<QProgressBar>(unprotect, "ProgressBar1")->maximum(), 3);
  testing::SaveFormShot(unprotect, "unprotect_dialog");
}

TEST(SmallDialogsTest, ProtectAndUnprotectOnTheSimulatedChipKeepItsPassword) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.SelectChip("INFINEON", "XC888"), 1);
  ASSERT_FALSE(Named<QToolButton>(w, "BtnProtect")->isHidden());
  ASSERT_FALSE(Named<QToolButton>(w, "BtnUnprotect")->isHidden());
  // The simulated programmer holds the algorithm that SelectChip loaded into it. Its text is
  // parsed into a descriptor, which then says how a blank chip of this type has to be made. The
  // local copy of the bytes must outlive the view used for the parsing.
  const auto code = rig.unit().State().algorithmCode;
  sim::Descriptor d;
  ASSERT_TRUE(sim::ParseDescriptor(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()), d));
  rig.unit().UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, d, "XC888"); });

  // The rows build on each other, because the chip keeps its lock and its password from one to the
  // next. The fifth row fails with 5A since the fourth had protected the chip with C3: the newest
  // password counts, not the first.
  struct Step {
    const char* what;
    const char* button;
    const char* password;
    bool refused, lockedAfter;
    const char* language = "cnsVersion";
  } steps[] = {
      {"protect with 5A", "BtnProtect", "5A", false, true},
      {"unprotect with 5B", "BtnUnprotect", "5B", true, true},
      {"unprotect with 5A", "BtnUnprotect", "5a", false, false},
      {"protect with C3, in English", "BtnProtect", "C3", false, true, "enVersion"},
      {"unprotect with the first password", "BtnUnprotect", "5A", true, true, "enVersion"},
      {"unprotect with C3, in English", "BtnUnprotect", "C3", false, false, "enVersion"},
  };
  // A run that passed ends full with its success line, in the window's language.
  auto press = [&](const char* button, const char* password) {
    struct {
      QString status;
      int progress = -1, maximum = -1;
    } seen;
    // One answer serves both dialogs, which are told apart by objectName because their start
    // buttons have different names. The texts are copied out before BtnClose, as the dialog is
    // gone when the command returns.
    auto answer = testing::ModalAnswer::For<TfrmProtect>([&](TfrmProtect& dialog) {
      testing::Named<QLineEdit>(dialog, "edConfigData")->setText(password);
      testing::Named<QPushButton>(dialog, dialog.objectName() == "frmProtect" ? "BtnProtect" : "Button2")->click();
      seen.status = dialog.StatusText();
      seen.progress = testing::Named<QProgressBar>(dialog, "ProgressBar1")->value();
      seen.maximum = testing::Named<QProgressBar>(dialog, "ProgressBar1")->maximum();
      testing::Named<QPushButton>(dialog, "BtnClose")->click();
    });
    Named<QToolButton>(w, button)->click();
    EXPECT_EQ(answer->answered(), 1);
    return seen;
  };
  auto passed = [](const char* button) { return Msg(std::string(button) == "BtnProtect" ? S_ProtectOK : S_OffProtectOK); };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    w.MenuItem(step.language)->trigger();
    const auto seen = press(step.button, step.password);
    // For a refusal the exact wording is left open. The line must not be the success text and must
    // not be empty. A passed run must also have filled its progress bar.
    if (step.refused) {
      EXPECT_NE(seen.status.toStdString(), passed(step.button));
      EXPECT_FALSE(seen.status.isEmpty());
    } else {
      EXPECT_EQ(seen.status.toStdString(), passed(step.button));
      EXPECT_EQ(seen.progress, seen.maximum);
    }
    const sim::UnitState s = rig.unit().State();
    EXPECT_EQ(s.socket.protect, step.lockedAfter);
    EXPECT_FALSE(s.chipPowered) << "powered off after a refusal too";
    // The typed byte is the one in the buffer, which the link sends.
    std::uint8_t byte = 0;
    // Checked after refused runs too: in this unprotected project the buffer takes over whatever
    // was typed, even when the chip then turns the password down.
    ASSERT_TRUE(testing::HexView(w).GetData(3, 0, 1, &byte));
    EXPECT_EQ(byte, std::stoul(step.password, nullptr, 16));
  }
  // The password crossed the wire masked.
  for (const sim::TrafficEntry& e : rig.unit().Traffic(sim::kCommandPipe)) {
    // The size is tested first, so that bytes 2 and 8 exist before they are read. Byte 8 of these
    // two commands is where the password travels, and the mask must stand there in its place.
    if (e.bytes.size() > 8 && (e.bytes[2] == 0x4C || e.bytes[2] == 0x4D)) {
      EXPECT_EQ(e.bytes[8], sim::kMaskByte);
    }
  }

  // A protected project's buffer keeps its password byte: typed again it goes on, another is
  // refused before the chip is touched.
  w.MenuItem("cnsVersion")->trigger();
  const std::filesystem::path file = testing::FreshTestFolder("xc888-project") / "xc888.opj";
  // An ASSERT inside a helper ends just the helper. This wrapper carries the failure over, so the
  // test stops here and does not go on with a project that was never saved.
  ASSERT_NO_FATAL_FAILURE(testing::SaveProjectWithPassword(w, file, "pw"));
  // Opening the project and cancelling its password prompt leaves it in protected mode, where the
  // buffer can no longer be changed.
  ASSERT_TRUE(testing::OpenProjectCancellingThePassword(w, file));
  ASSERT_TRUE(w.State().ProjectState.ProtectMode);
  rig.unit().UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, d, "XC888"); });
  std::uint8_t kept = 0;
  ASSERT_TRUE(testing::HexView(w).GetData(3, 0, 1, &kept));
  // Two upper-case digits with a leading zero, the way the field shows a byte: a kept value of 5
  // becomes "05".
  const std::string own = QString("%1").arg(kept, 2, 16, QChar('0')).toUpper().toStdString();
  auto seen = press("BtnProtect", own.c_str());
  EXPECT_EQ(seen.status.toStdString(), passed("BtnProtect"));
  EXPECT_TRUE(rig.unit().State().socket.protect);
  // Any byte other than the kept one will do for the refusal. 11 is used unless that happens to be
  // the real password, and then 22. The chip must still be protected afterwards.
  seen = press("BtnUnprotect", kept == 0x11 ? "22" : "11");
  EXPECT_NE(seen.status.toStdString(), passed("BtnUnprotect"));
  EXPECT_TRUE(rig.unit().State().socket.protect) << "refused before the chip";
  seen = press("BtnUnprotect", own.c_str());
  EXPECT_EQ(seen.status.toStdString(), passed("BtnUnprotect"));
  EXPECT_FALSE(rig.unit().State().socket.protect);
}

TEST(SmallDialogsTest, UpgradeRowsByBoardAndAFailedFlashWrite) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // Each pair of board bytes with the version the dialog should make of it. Version 2 offers both
  // rows, 3 and 4 the online row alone, and 0 and 1 nothing. The checks below are written as
  // conditions on this number.
  struct Case {
    std::array<std::uint8_t, 2> board;
    int version;
  } boards[] = {{{0x02, 0x20}, 0}, {{0x02, 0x30}, 1}, {{0x02, 0x00}, 2}, {{0x02, 0x40}, 3}, {{0x11, 0x11}, 4}};
  for (const Case& c : boards) {
    // The board is changed before the dialog is built and prepared, since the dialog reads it from
    // the programmer.
    rig.unit().UpdateState([&](sim::UnitState& s) { s.board = c.board; });
    TfrmUpgrade d(*w.pBasicComm(), nullptr);
    d.Prepare();
    EXPECT_EQ(d.BoardVersion(), c.version);
    EXPECT_EQ(testing::Named<QCheckBox>(d, "ckbOn")->isEnabled(), c.version >= 2) << c.version;
    EXPECT_EQ(testing::Named<QCheckBox>(d, "ckbOff")->isEnabled(), c.version == 2) << c.version;
    // On versions 3 and 4 the offline box is ticked though it is disabled and the user cannot
    // change it, which is how the offline part goes along with the online one.
    EXPECT_EQ(testing::Named<QCheckBox>(d, "ckbOff")->isChecked(), c.version >= 2) << c.version;
    EXPECT_FALSE(testing::Named<QCheckBox>(d, "ckbBoot")->isEnabled());
    EXPECT_EQ(testing::Named<QLabel>(d, "lblOffResult")->isVisibleTo(&d), c.version == 2) << c.version;
    EXPECT_TRUE(testing::Named<QLabel>(d, "lblOnResult")->isVisibleTo(&d)) << c.version;
    EXPECT_EQ(testing::Named<QCheckBox>(d, "ckbBoot")->isVisibleTo(&d), c.version >= 2) << c.version;
    // A row's versions show where the row can be updated; the offline row's only on board 2.
    for (auto [version, offline] : {std::pair{"lblOnOldV", false}, {"lblOnNewV", false}, {"lblOffOldV", true},
                                    {"lblOffNewV", true}}) {
      const bool shown = offline ? c.version == 2 : c.version >= 2;
      EXPECT_EQ(testing::Named<QLabel>(d, version)->isVisibleTo(&d), shown) << c.version << " " << version;
    }
    EXPECT_TRUE(testing::Named<QPushButton>(d, "BtnExecute")->isEnabled()) << c.version;
    if (c.version == 1) {
      // Nothing ticked: Execute only empties the result, and the programmer is not written.
      testing::Named<QLabel>(d, "lblOnResult")->setText("Failed!");
      rig.unit().ClearTraffic();
      testing::Named<QPushButton>(d, "BtnExecute")->click();
      EXPECT_TRUE(testing::Named<QLabel>(d, "lblOnResult")->text().isEmpty()) << "nothing to update";
      EXPECT_TRUE(rig.unit().StorageWrites().empty());
      EXPECT_TRUE(testing::Named<QPushButton>(d, "BtnExecute")->isEnabled());
    }
    if (c.version == 3) {
      // The offline firmware goes with the online one, its row unseen.
      testing::Named<QPushButton>(d, "BtnExecute")->click();
      EXPECT_EQ(testing::Named<QLabel>(d, "lblOnResult")->text(), "Successful!");
      EXPECT_EQ(testing::Named<QLabel>(d, "lblOffResult")->text(), "Successful!");
      EXPECT_FALSE(testing::Named<QLabel>(d, "lblOffResult")->isVisibleTo(&d));
    }
  }
  rig.unit().UpdateState([](sim::UnitState& s) { s.board = {0x02, 0x00}; });
  TfrmUpgrade d(*w.pBasicComm(), nullptr);
  d.show();
  testing::Pump();
  EXPECT_NE(testing::Named<QLabel>(d, "lblOnOldV")->text(), "unknown");
  testing::SaveFormShot(d, "upgrade_dialog");
  EXPECT_TRUE(testing::CaptionsFitWhenWide(d, "upgrade_dialog_wide"));
  // Kept before the failing run: the version reported afterwards must be the same, because a part
  // that failed must not count as updated.
  const int offline = rig.unit().State().offlineVersion;
  // The fault sits at 0x20000, where the offline part is written, so the online part goes through
  // first. One row must report success and the other failure in the same run.
  rig.unit().ArmFaults([](sim::Faults& f) { f.flashFailure = {0x20000, -1, 0xE1}; });
  testing::Named<QPushButton>(d, "BtnExecute")->click();
  EXPECT_EQ(testing::Named<QLabel>(d, "lblOnResult")->text(), "Successful!");
  EXPECT_EQ(testing::Named<QLabel>(d, "lblOffResult")->text(), "Failed!");
  EXPECT_EQ(w.pBasicComm()->OfflineFirmwareVersion(), offline);
  EXPECT_FALSE(d.Running());
}

// With the programmer unplugged the upgrade dialog reads no board, and a board it could not read is
// no board to write firmware to. It offers nothing, says why, writes nothing, and the link light is
// red.
TEST(SmallDialogsTest, UpgradeOnABoardItCouldNotReadOffersNothingAndSaysWhy) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  rig.unit().UpdateState([](sim::UnitState& s) { s.board = {0x02, 0x00}; });
  rig.unit().Unplug();
  rig.unit().ClearTraffic();
  // The command opens the dialog itself, so the checks run from inside the answer while the dialog
  // is on the screen, and reject() then lets the command return.
  auto answer = testing::ModalAnswer::For<TfrmUpgrade>([&](TfrmUpgrade& d) {
    testing::Pump();
    EXPECT_EQ(d.BoardVersion(), kBoardUnread);
    for (const char* box : {"ckbOn", "ckbOff", "ckbBoot"}) {
      EXPECT_FALSE(Named<QCheckBox>(d, box)->isEnabled()) << box;
      EXPECT_FALSE(Named<QCheckBox>(d, box)->isChecked()) << box;
    }
    for (const char* label : {"lblOnOldV", "lblOnNewV", "lblOffOldV", "lblOffNewV", "lblOffResult"})
      EXPECT_FALSE(Named<QLabel>(d, label)->isVisibleTo(&d)) << label;
    EXPECT_TRUE(Named<QLabel>(d, "lblLink")->isVisibleTo(&d));
    EXPECT_EQ(Named<QLabel>(d, "lblLink")->text().toStdString(), Txt(T_UpgradeNoProgrammer));
    testing::SaveFormShot(d, "upgrade-dialog-no-board");
    // Execute may be pressed without a readable board, but it has to leave the result empty. The
    // list of storage writes is looked at once the dialog is closed.
    Named<QPushButton>(d, "BtnExecute")->click();
    EXPECT_TRUE(Named<QLabel>(d, "lblOnResult")->text().isEmpty());
    d.reject();
  });
  w.MenuItem("menuUpgrade")->trigger();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_TRUE(rig.unit().StorageWrites().empty());
  EXPECT_EQ(w.Links().LinkMark(), 'E');

  // With the programmer answering again the dialog offers its board's rows and no such line.
  rig.unit().Replug();
  // The link has to be brought back in step after the plugging in, before a new dialog can read
  // the board through it.
  ASSERT_EQ(w.pBasicComm()->Resync(), ec::Ok);
  TfrmUpgrade d(*w.pBasicComm(), nullptr);
  d.Prepare();
  EXPECT_EQ(d.BoardVersion(), 2);
  EXPECT_FALSE(Named<QLabel>(d, "lblLink")->isVisibleTo(&d));
}

// Help -> Upgrade Firmware on a programmer that fusebay-sim made board 2 or 3 with older firmware:
// Execute writes what the board offers, each part read back after writing (a read-back that
// differs is written again); the programmer reports the new versions at once (the rows show them,
// and so does fusebay-sim list), and runs the update file's firmware once restarted.
TEST(SmallDialogsTest, UpgradeExecutesOnBoardsTwoAndThreeAsFusebaySimSetsThem) {
  for (const int board : {2, 3}) {
    SCOPED_TRACE(board);
    MainWindowRig rig;
    const auto folder = testing::FreshTestFolder("upgrade-state");
    // The simulator and fusebay-sim work on the same folder, so what the tool sets below is what
    // the window finds, and the tool can later list what the upgrade left.
    rig.sim = std::make_shared<sim::Simulator>(rig.clock, folder);
    sim::InstallChipEngines(*rig.sim);
    rig.sim->RecordTraffic();
    for (std::vector<std::string> args : {std::vector<std::string>{"board", std::to_string(board)},
                                          std::vector<std::string>{"firmware", "1.0", "1.0"}}) {
      // The state option goes in front, so that the command name and its values follow it in the
      // order the tool is given them.
      args.insert(args.begin(), {"--state", folder.string()});
      std::ostringstream out, err;
      ASSERT_EQ(simtool::RunSimTool(args, out, err), simtool::kExitDone) << err.str();
    }
    rig.prompt.defaultAnswer = PromptAnswer::No;  // the update offered at start-up
    TfrmMain& w = rig.Start();
    CBasicComm& comm = *w.pBasicComm();
    int major = 0, minor = 0;
    ASSERT_TRUE(comm.GetFileOnlineFirmwareVersion(major, minor));
    // Versions are compared as one number, major times ten plus minor, so 1.2 becomes 12. This is
    // also the form in which the simulator keeps them.
    const int fileOnline = major * 10 + minor;
    ASSERT_TRUE(comm.GetFileOfflineFirmwareVersion(major, minor));
    const int fileOffline = major * 10 + minor;
    // The programmer was set to 1.0 and 1.0, which add up to 20. A larger sum from the file means
    // that at least one part is newer.
    ASSERT_GT(fileOnline + fileOffline, 20) << "an update to try";

    rig.unit().ClearTraffic();
    // Just one read-back differs, so the part written first has to be written a second time and
    // the other part must pass at once.
    rig.unit().ArmFaults([](sim::Faults& f) { f.flashReadMismatch = 1; });  // the first read-back
    auto answer = testing::ModalAnswer::For<TfrmUpgrade>([&](TfrmUpgrade& d) {
      testing::Pump();
      EXPECT_EQ(d.BoardVersion(), board);
      EXPECT_EQ(Named<QLabel>(d, "lblOnOldV")->text(), "1.0");
      Named<QPushButton>(d, "BtnExecute")->click();
      EXPECT_EQ(Named<QLabel>(d, "lblOnResult")->text(), "Successful!");
      EXPECT_EQ(Named<QLabel>(d, "lblOffResult")->text(), "Successful!");
      EXPECT_EQ(Named<QLabel>(d, "lblOffResult")->isVisibleTo(&d), board == 2);
      // Turns the number back into the text of the row: 12 / 10 is 1 and 12 % 10 is 2, which gives
      // "1.2".
      auto shown = [](int v) { return QString::fromStdString(std::to_string(v / 10) + "." + std::to_string(v % 10)); };
      EXPECT_EQ(Named<QLabel>(d, "lblOnOldV")->text(), shown(fileOnline)) << "the version after the update";
      EXPECT_EQ(Named<QLabel>(d, "lblOffOldV")->text(), shown(fileOffline));
      d.reject();
    });
    w.MenuItem("menuUpgrade")->trigger();
    ASSERT_EQ(answer->answered(), 1);
    {
      std::ostringstream out, err;
      // The tool is run while the window is still open and before any restart, so the new versions
      // must already have been saved in the folder.
      ASSERT_EQ(simtool::RunSimTool({"--state", folder.string(), "list"}, out, err), simtool::kExitDone) << err.str();
      const std::string versions = "firmware " + std::to_string(fileOnline / 10) + "." + std::to_string(fileOnline % 10) +
                                   "/" + std::to_string(fileOffline / 10) + "." + std::to_string(fileOffline % 10);
      EXPECT_NE(out.str().find(versions), std::string::npos) << out.str();
    }
    // Each part's place erased before each write; the online part, whose first read-back
    // differed, twice.
    auto erases = [&](std::uint32_t address) {
      int n = 0;
      for (const sim::Packet& p : rig.unit().Commands())
        if (p[2] == frames::kCmdProgrammerFlash && p[8] == frames::kFlashErase &&
            (p[9] | p[10] << 8 | p[11] << 16 | static_cast<std::uint32_t>(p[12]) << 24) == address)
          ++n;
      return n;
    };
    EXPECT_EQ(erases(0x10000), 2);
    EXPECT_EQ(erases(0x20000), 1);
    // Pulling and plugging in stands for a restart, after which the programmer runs what was
    // written to its flash. The versions must hold beyond that, not just in what it reported
    // before.
    rig.unit().Unplug();
    rig.unit().Replug();
    EXPECT_EQ(rig.unit().State().onlineVersion, fileOnline);
    EXPECT_EQ(rig.unit().State().offlineVersion, fileOffline);
  }
}

// fusebay-sim on a state folder, as a person runs it beside the program.
void SimTool(const std::filesystem::path& folder, std::vector<std::string> args) {
  // args is taken by value, so the state option can be added without touching the caller's list. A
  // failure ends this function alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  args.insert(args.begin(), {"--state", folder.string()});
  std::ostringstream out, err;
  ASSERT_EQ(simtool::RunSimTool(args, out, err), simtool::kExitDone) << err.str();
}

// The firmware files of the program folder as a copy of their own, which a test may spoil and
// mend, for the life of the object.
class FirmwareTree {
 public:
  // The copies are made from the current program folder before the switch to the new one, and the
  // order matters: afterwards ProgramFolder() would name the copy itself. The root is made
  // absolute, so a change of the working directory does not move it.
  FirmwareTree() : root_(std::filesystem::absolute(testing::FreshTestFolder("firmware-tree"))) {
    const std::filesystem::path shipped = ProgramFolder();
    std::filesystem::copy(shipped / "B3K_UPDATE", root_ / "B3K_UPDATE");
    std::filesystem::copy(shipped / "Data", root_ / "Data");
    SetProgramFolderForTesting(root_);
  }
  ~FirmwareTree() { SetProgramFolderForTesting(""); }
  std::filesystem::path Path(const char* relative) const { return root_ / relative; }
  std::string Read(const char* relative) const {
    // Binary mode, so the firmware bytes come back unchanged and can be written back exactly as
    // they were.
    std::ifstream in(Path(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const char* relative, const std::string& bytes) const {
    // The stream is a temporary, so the file is closed when the statement ends and the next reader
    // sees the new contents whole.
    std::ofstream(Path(relative), std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::filesystem::path root_;
};

// Help -> Upgrade Firmware with the programmer at 1.0/1.0 and board 2 or 3 as fusebay-sim sets
// them, the update file newer: an Execute that cannot update a part says "Failed!" in its row, the
// offline row too where the board hides it, and writes nothing to the programmer that it could
// have known not to write; "Successful!" only for a part the programmer then runs at the file's
// version. Once the cause is gone, Execute again in the same dialog updates both.
TEST(SmallDialogsTest, UpgradeSaysWhatDidNotHappenAndExecuteAgainUpdates) {
  // spoil runs just before the first Execute and mend before the second; mend may be empty.
  // nothingWritten set to false does not claim that something was written, it just leaves that
  // unchecked, as in the first row, where the programmer goes away in the middle of the run.
  struct Case {
    const char* what;
    int board;
    std::function<void(const FirmwareTree&, const std::filesystem::path& state)> spoil, mend;
    const char *online, *offline;  // the rows' results after the first Execute
    bool nothingWritten;           // the first Execute wrote nothing to the programmer
  };
  auto retitle = [](const FirmwareTree& t, const std::filesystem::path&) {
    std::string file = t.Read("B3K_UPDATE");
    // The name is 14 characters long and replaces 14 bytes at the start of each part, so the file
    // keeps its length and is turned down for the model alone, not for its size.
    for (std::size_t at : {firmware::kOnlinePartAt, firmware::kOfflinePartAt}) file.replace(at, 14, "Briskcut 5500U");
    t.Write("B3K_UPDATE", file);
  };
  const Case cases[] = {
      {"the programmer pulled during Execute, then plugged in", 2,
       [](const FirmwareTree&, const std::filesystem::path& state) { SimTool(state, {"fault", "unplug", "15"}); },
       [](const FirmwareTree&, const std::filesystem::path& state) { SimTool(state, {"clear-faults"}); }, "Failed!",
       "Failed!", false},
      {"an update file cut short", 2,
       [](const FirmwareTree& t, const std::filesystem::path&) {
         t.Write("B3K_UPDATE", t.Read("B3K_UPDATE").substr(0, firmware::kUpdateFileSize - 1));
       },
       {}, "Failed!", "Failed!", true},
      {"parts made for another programmer model", 2, retitle, {}, "Failed!", "Failed!", true},
      {"board 3, the offline part's pin-test stream missing", 3,
       [](const FirmwareTree& t, const std::filesystem::path&) {
         std::filesystem::remove(t.Path("Data/PINs_PullUp.bit"));
       },
       {}, "Successful!", "Failed!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindowRig rig;
    const auto state = testing::FreshTestFolder("upgrade-again");
    rig.sim = std::make_shared<sim::Simulator>(rig.clock, state);
    sim::InstallChipEngines(*rig.sim);
    rig.sim->RecordTraffic();
    ASSERT_NO_FATAL_FAILURE(SimTool(state, {"board", std::to_string(c.board)}));
    ASSERT_NO_FATAL_FAILURE(SimTool(state, {"firmware", "1.0", "1.0"}));
    rig.prompt.defaultAnswer = PromptAnswer::No;  // the update offered at start-up
    TfrmMain& w = rig.Start();
    // Made after Start, so the window came up with the regular program folder. From here the
    // dialog reads its firmware from the copy, which is dropped again at the end of each round.
    FirmwareTree tree;
    // Both files are read while they are still whole. They are written back before the second
    // Execute in every case, whichever of them was spoiled.
    const std::string shipped = tree.Read("B3K_UPDATE");
    const std::string pullUp = tree.Read("Data/PINs_PullUp.bit");
    // A function and not a value, because the flags in the EEPROM can change during a run and have
    // to be read again each time.
    auto flags = [&] { return rig.unit().State().eeprom[sim::kPartFlagsAddress]; };
    const std::uint8_t flagsBefore = flags();
    auto answer = testing::ModalAnswer::For<TfrmUpgrade>([&](TfrmUpgrade& d) {
      testing::Pump();
      auto* execute = Named<QPushButton>(d, "BtnExecute");
      auto* onResult = Named<QLabel>(d, "lblOnResult");
      auto* offResult = Named<QLabel>(d, "lblOffResult");
      rig.unit().ClearTraffic();
      c.spoil(tree, state);
      execute->click();
      EXPECT_EQ(onResult->text().toStdString(), c.online);
      EXPECT_EQ(offResult->text().toStdString(), c.offline);
      EXPECT_TRUE(offResult->isVisibleTo(&d)) << "a failed part is said where its row is hidden";
      if (c.nothingWritten) {
        EXPECT_TRUE(rig.unit().StorageWrites().empty()) << "written before the update file was found wanting";
        EXPECT_EQ(flags(), flagsBefore);
        EXPECT_EQ(Named<QLabel>(d, "lblOnOldV")->text(), "1.0");
      }

      // The cause gone, Execute again in the same dialog.
      if (c.mend) c.mend(tree, state);
      tree.Write("B3K_UPDATE", shipped);
      tree.Write("Data/PINs_PullUp.bit", pullUp);
      execute->click();
      EXPECT_EQ(onResult->text(), "Successful!");
      EXPECT_EQ(offResult->text(), "Successful!");
      EXPECT_EQ(offResult->isVisibleTo(&d), c.board == 2);
      EXPECT_EQ(Named<QLabel>(d, "lblOnOldV")->text(), "1.2");
      EXPECT_EQ(Named<QLabel>(d, "lblOffOldV")->text(), "1.2");
      d.reject();
    });
    w.MenuItem("menuUpgrade")->trigger();
    EXPECT_EQ(answer->answered(), 1);
    // The flags must equal those from before the first Execute, also where a failed run in between
    // may have changed them.
    EXPECT_EQ(flags(), flagsBefore) << "both parts marked valid";
    EXPECT_EQ(rig.unit().State().onlineVersion, 12);
    EXPECT_EQ(rig.unit().State().offlineVersion, 12);
  }
}

TEST(SmallDialogsTest, UpgradeIgnoresExecuteAndDefersCloseWhileRunning) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  rig.unit().UpdateState([](sim::UnitState& s) { s.board = {0x02, 0x00}; });
  // The pump is handed to the dialog's constructor, before there is a dialog to point to. Until
  // the pointer is set, and whenever no update is running, the pump does nothing.
  TfrmUpgrade* dialog = nullptr;
  int reentered = 0;
  bool hiddenMidRun = false;
  // The pump runs mid-update: a second Execute and a Cancel arrive there.
  auto pump = [&] {
    if (!dialog || !dialog->Running()) return;
    ++reentered;
    testing::Named<QPushButton>(*dialog, "BtnExecute")->click();
    testing::Named<QPushButton>(*dialog, "BtnCancel")->click();
    // Remembers a hiding at any pass, so one that happened early in the run is not lost when later
    // passes find otherwise.
    hiddenMidRun = hiddenMidRun || dialog->isHidden();
  };
  TfrmUpgrade d(*w.pBasicComm(), pump);
  dialog = &d;
  d.show();
  testing::Pump();
  testing::Named<QCheckBox>(d, "ckbOff")->setChecked(false);
  // click() comes back when the whole update is over, with the pump called along the way. The
  // deferred close has therefore been carried out by the time of the checks.
  testing::Named<QPushButton>(d, "BtnExecute")->click();
  // Without at least one pass through the pump during the run, the checks on Execute and Cancel
  // would prove nothing.
  EXPECT_GE(reentered, 1);
  EXPECT_FALSE(hiddenMidRun);
  EXPECT_TRUE(d.isHidden()) << "the deferred close ran at the end";
  EXPECT_EQ(testing::Named<QLabel>(d, "lblOnResult")->text(), "Successful!");
}

TEST(SmallDialogsTest, AboutDatesAndContactLines) {
  const auto root = testing::FreshTestFolder("about");
  std::filesystem::create_directories(root / "Bin" / "B3K");
  // Makes a small file and gives it a fixed time, so the dates in the about box can be compared
  // with set texts.
  auto touch = [](const std::filesystem::path& f, std::time_t t) {
    std::ofstream(f) << "x";
    const utimbuf times{t, t};
    ASSERT_EQ(::utime(f.c_str(), &times), 0);
  };
  touch(root / "Bin" / "B3K" / "a.bl", 1600000000);  // 2020.09.13 UTC
  // This file is newer than a.bl, yet the box must show the date of a.bl, 2020.09.13, so the .ov
  // file does not count for lblBin.
  touch(root / "Bin" / "B3K" / "b.ov", 1700000000);
  touch(root / "fusebay", 1236254400);                // 2009.03.05 12:00 UTC
  FoldersGroup folders;
  folders.BinFolder = "Bin\\B3K\\";
  folders.LibFolder = "Lib\\B3K\\";
  folders.ModelName = "Briskcut 3300U";
  std::vector<QUrl> opened;
  DesktopOpener saved = DesktopOpenerHook();
  DesktopOpenerHook() = [&](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  {
    // This first pair of windows is built while there is no contact file, and it ends with the
    // block. The file is written after that, and a second pair is built to show what it changes.
    TfrmAbout about(folders, root, root / "fusebay");
    EXPECT_EQ(testing::Named<QLabel>(about, "lblBin")->text(), "2020.09.13");
    EXPECT_EQ(testing::Named<QLabel>(about, "lblProgramVersion")->text(), "2009.03.05.110");
    // The date of today changes, so just its length is checked: ten characters, as in 2009.03.05.
    EXPECT_EQ(testing::Named<QLabel>(about, "lblDevice")->text().size(), 10) << "a missing catalogue shows today";
    EXPECT_EQ(testing::Named<QLabel>(about, "lblP3")->text(), "Briskcut 3300U Programmer");
    EXPECT_TRUE(testing::Named<QLabel>(about, "lblFirmware")->text().isEmpty());
    EXPECT_TRUE(testing::Named<QLabel>(about, "lblWeb")->isHidden()) << "no contact file: no address";
    TfrmAppUpgrade page(root);
    EXPECT_FALSE(testing::Named<QPushButton>(page, "Button1")->isEnabled());
  }
  // One address is for the web and the other names a local file. The first must reach the desktop
  // on a click, while the second must be held back, even though it comes from the same contact
  // file.
  std::ofstream(root / "Contact.ini") << "[Contact]\r\nWeb=https://example.org/\r\nDownload=file:///etc/passwd\r\n";
  TfrmAbout about(folders, root, root / "fusebay");
  EXPECT_FALSE(testing::Named<QLabel>(about, "lblWeb")->isHidden());
  QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // The label is no button and has no click(), so a release of the left button at a point inside
  // it is sent directly.
  QCoreApplication::sendEvent(testing::Named<QLabel>(about, "lblWeb"), &click);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), "https://example.org/");
  TfrmAppUpgrade page(root);
  testing::Named<QPushButton>(page, "Button1")->click();
  EXPECT_EQ(opened.size(), 1u) << "only web addresses go to the desktop";
  testing::SaveFormShot(about, "about_box");
  EXPECT_TRUE(testing::CaptionsFitWhenWide(about, "about_box_wide"));
  testing::SaveFormShot(page, "app_upgrade_page");
  DesktopOpenerHook() = saved;
}

// The help menu's two update pages in either language: the software-update page shows its
// sentence whole (no line cut at the top or the bottom); the firmware upgrade shows no versions on
// a board that offers no update (its Execute only empties the result) and both rows on board 2.
TEST(SmallDialogsTest, UpdatePagesInBothLanguages) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  for (const char* language : {"cnsVersion", "enVersion"}) {
    SCOPED_TRACE(language);
    w.MenuItem(language)->trigger();
    const std::string suffix = language[0] == 'e' ? "-en" : "-zh";
    auto page = testing::ModalAnswer::For<TfrmAppUpgrade>([&](TfrmAppUpgrade& d) {
      testing::Pump();
      const auto* label = testing::Named<QLabel>(d, "Label1");
      // heightForWidth gives the height the wrapped text needs at the present width. A label at
      // least that high shows every line, and the two checks below keep it inside the page and
      // above the button.
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
      EXPECT_GE(label->y(), 0);
      EXPECT_LE(label->geometry().bottom(), testing::Named<QPushButton>(d, "Button2")->y());
      testing::SaveFormShot(d, "software-update-page" + suffix);
      d.reject();
    });
    w.MenuItem("menuUpdate")->trigger();
    EXPECT_EQ(page->answered(), 1);
    // Version 1 offers no update and version 2 offers both rows, so the two boards cover the
    // dialog with and without its version labels in each language.
    for (auto [board, version] : {std::pair{std::array<std::uint8_t, 2>{0x02, 0x30}, 1}, {{0x02, 0x00}, 2}}) {
      rig.unit().UpdateState([&](sim::UnitState& s) { s.board = board; });
      auto upgrade = testing::ModalAnswer::For<TfrmUpgrade>([&](TfrmUpgrade& d) {
        testing::Pump();
        EXPECT_EQ(d.BoardVersion(), version);
        for (const char* label : {"lblOnOldV", "lblOnNewV", "lblOffOldV", "lblOffNewV"})
          EXPECT_EQ(testing::Named<QLabel>(d, label)->isVisible(), version == 2) << version << " " << label;
        EXPECT_TRUE(testing::Named<QPushButton>(d, "BtnExecute")->isEnabled()) << version;
        testing::SaveFormShot(d, "upgrade-dialog-board" + std::to_string(version) + suffix);
        if (version == 1) {
          testing::Named<QPushButton>(d, "BtnExecute")->click();
          EXPECT_TRUE(testing::Named<QLabel>(d, "lblOnResult")->text().isEmpty());
        }
        d.reject();
      });
      w.MenuItem("menuUpgrade")->trigger();
      EXPECT_EQ(upgrade->answered(), 1);
    }
  }
  // The language is held for the whole program and outlives this window, so it is set back to the
  // one the test started with.
  w.MenuItem("cnsVersion")->trigger();
}

// The about box names the attached programmer's firmware, online and offline.
TEST(SmallDialogsTest, AboutShowsTheProgrammersFirmware) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // The second row has different numbers for the two parts, so it would show if online and offline
  // were swapped. The first row could not, as both are 12.
  struct Case {
    int online, offline;
    const char* shown;
  } cases[] = {{12, 12, "1.2/1.2"}, {13, 11, "1.3/1.1"}};
  for (const Case& c : cases) {
    rig.unit().UpdateState([&](sim::UnitState& s) {
      s.onlineVersion = c.online;
      s.offlineVersion = c.offline;
    });
    QString shown;
    auto answer = testing::ModalAnswer::For<TfrmAbout>([&](TfrmAbout& d) {
      // The text is taken while the box is open and compared after the command has returned, when
      // the box is closed.
      shown = testing::Named<QLabel>(d, "lblFirmware")->text();
      d.accept();
    });
    w.findChild<QAction*>("menuAbout")->trigger();
    EXPECT_EQ(1, answer->answered());
    EXPECT_EQ(QString(c.shown), shown);
  }
  EXPECT_EQ("", FirmwareVersionsText(0, 0)) << "no programmer answered";
}

}  // namespace
}  // namespace fb
