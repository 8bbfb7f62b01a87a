// The built-in serial numbers in the main window: the serial-number dialog filling the area and
// the hex view, its messages, the initial-value file across a restart and its failures.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QStackedWidget>
#include <QTest>
#include <dlfcn.h>
#include <fstream>
#include <iterator>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "base/messages.h"
#include "base/paths.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/mainwindow/ui/features/extern_data_command.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/serial_number_hooks.h"
#include "fusebay/operations/serial_numbers.h"
#include "fusebay/operations/ui/frm_auto_inc.h"
#include "fusebay/operations/ui/frm_hcs301.h"
#include "fusebay/operations/tests/plugins/fixture_script.h"

namespace fb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::MainWindowRig;
using testing::ModalAnswer;

// Reads straight from the stream buffer, so no byte is skipped as whitespace. A file that cannot
// be opened gives an empty vector, which then fails the comparison in the calling test instead of
// throwing.
Bytes FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads len bytes of a zone through the hex view, so a test sees what the window holds and not a
// copy of its own. EXPECT is used because ASSERT returns void and cannot stand in a function with
// a result; after a failed read the test goes on with whatever the zero-filled vector then holds.
Bytes BufferBytes(TfrmMain& w, int zone, std::uint32_t offset, std::uint32_t len) {
  Bytes out(len);
  EXPECT_TRUE(testing::HexView(w).GetData(zone, offset, len, out.data()));
  return out;
}

// True if some recorded message contains the text; a part is enough, so callers need not repeat
// the paths or reasons around it. The record grows through a test, so clear prompt.asked before a
// step whose own messages are to be checked.
bool Asked(const testing::ScriptedPrompt& prompt, const std::string& text) {
  for (const auto& a : prompt.asked)
    if (a.text.find(text) != std::string::npos) return true;
  return false;
}

// What a test types into the built-in page. zoneItem is a list entry and not a zone: each zone has
// a Hex entry followed by an Asc one, so entry 3 is zone 3 / 2 = 1 with Asc. bgn and end are
// hexadecimal texts, step is a decimal one.
struct Typed {
  int zoneItem;
  const char *bgn, *end, *step;
  // The defaults stand for the hexadecimal radio button and both boxes unticked, so a row names
  // these only when it departs from that.
  bool dec = false, fromHigh = false, heiByte = false;
};

// The serial-number dialog's controls, by their form names.
struct SnControls {
  // Looks the controls up once by object name. The pointers own nothing and are good only as long
  // as the dialog lives. A const SnControls can still change the controls, since only the pointers
  // are const.
  explicit SnControls(const TfrmAutoInc& d)
      : SNPage(testing::Named<QStackedWidget>(d, "SNPage")),
        tabNormal(testing::Named<QWidget>(d, "tabNormal")),
        tabUser(testing::Named<QWidget>(d, "tabUser")),
        cmbAlgoSelect(testing::Named<QComboBox>(d, "cmbAlgoSelect")),
        cmbZone(testing::Named<QComboBox>(d, "cmbZone")),
        edBgn(testing::Named<QLineEdit>(d, "edBgn")),
        edEnd(testing::Named<QLineEdit>(d, "edEnd")),
        edStep(testing::Named<QLineEdit>(d, "edStep")),
        edInitFile(testing::Named<QLineEdit>(d, "edInitFile")),
        lblUnit1(testing::Named<QLabel>(d, "lblUnit1")),
        lblUnit2(testing::Named<QLabel>(d, "lblUnit2")),
        rdbHex(testing::Named<QRadioButton>(d, "rdbHex")),
        rdbDec(testing::Named<QRadioButton>(d, "rdbDec")),
        ckbFromHei(testing::Named<QCheckBox>(d, "ckbFromHei")),
        ckbHeiByte(testing::Named<QCheckBox>(d, "ckbHeiByte")),
        BtnTestNormal(testing::Named<QPushButton>(d, "BtnTestNormal")),
        BtnResetNormal(testing::Named<QPushButton>(d, "BtnResetNormal")),
        cmbUserAlgo(testing::Named<QComboBox>(d, "cmbUserAlgo")),
        memAlgo(testing::Named<QPlainTextEdit>(d, "memAlgo")),
        BtnBeforePro(testing::Named<QPushButton>(d, "BtnBeforePro")),
        BtnAfterPro(testing::Named<QPushButton>(d, "BtnAfterPro")),
        BtnResetUser(testing::Named<QPushButton>(d, "BtnResetUser")),
        BtnOK(testing::Named<QPushButton>(d, "BtnOK")) {}
  // Shows one of two pages: tabNormal for the built-in numbers, tabUser for plug-ins. Entry 1 of
  // cmbAlgoSelect stands for the plug-in page.
  QStackedWidget* SNPage;
  QWidget *tabNormal, *tabUser;
  QComboBox *cmbAlgoSelect, *cmbZone;
  QLineEdit *edBgn, *edEnd, *edStep, *edInitFile;
  QLabel *lblUnit1, *lblUnit2;
  QRadioButton *rdbHex, *rdbDec;
  QCheckBox *ckbFromHei, *ckbHeiByte;
  QPushButton *BtnTestNormal, *BtnResetNormal;
  QComboBox* cmbUserAlgo;
  QPlainTextEdit* memAlgo;
  QPushButton *BtnBeforePro, *BtnAfterPro, *BtnResetUser, *BtnOK;
};

// Choosing the zone from code does not emit activated(), so the zone's default range is not put
// over the remembered one, and the texts set here are what OK reads. The initial-value file and
// the choice of page are left alone; callers that need them set them afterwards.
void Fill(TfrmAutoInc& d, const Typed& t) {
  const SnControls ui(d);
  ui.cmbZone->setCurrentIndex(t.zoneItem);
  ui.edBgn->setText(t.bgn);
  ui.edEnd->setText(t.end);
  ui.edStep->setText(t.step);
  (t.dec ? ui.rdbDec : ui.rdbHex)->setChecked(true);
  ui.ckbFromHei->setChecked(t.fromHigh);
  ui.ckbHeiByte->setChecked(t.heiByte);
}

// googletest builds a new fixture for each test, so the rig, its recorded prompts and the folder
// are not carried from one test to the next. Tests that loop over cases within one body have to
// call rig_.Stop() themselves to get a new window from the next Start.
class SerialTest : public ::testing::Test {
 protected:
  // Selecting the chip must find exactly one match. It also leaves serial numbers off, which is
  // the state the tests begin from. A failed selection is reported but does not end the test,
  // because a function that returns a reference cannot use ASSERT.
  TfrmMain& Start(const char* maker = "ATMEL", const char* chip = "AT89S52") {
    TfrmMain& w = rig_.Start();
    EXPECT_EQ(1, w.SelectChip(maker, chip));
    return w;
  }

  MainWindowRig rig_;
  // Tests that check that a refused or closed dialog wrote no file depend on this folder holding
  // nothing from an earlier run.
  std::filesystem::path files_ = testing::FreshTestFolder("sn");
};

TEST_F(SerialTest, DialogFillsTheAreaAndHandsItToTheHexView) {
  struct Case {
    const char* what;
    const char *maker, *chip;
    Typed typed;
    // In order: first and last address, zone, 1 for a Hex entry or 0 for Asc, 1 for the
    // hexadecimal button or 0 for decimal, step, from-high box, high-byte box. Entry 3 with 70 to
    // 7F, step 1 and the from-high box thus gives {0x70, 0x7F, 1, 0, 1, 1, 1, 0}.
    tgINCStruct expected;
    // Where the caret lands, as a byte offset. It follows the start as typed, not the lower end:
    // 20 to 10 is stored as 10 to 20 but puts the caret at 0x20. In a zone of words the address is
    // doubled, so word 0x100 is byte 0x200.
    std::uint32_t caretOffset;
  } cases[] = {
      {"defaults of the code zone", "ATMEL", "AT89S52", {0, "0001FF8", "0001FFF", "1"}, {0x1FF8, 0x1FFF, 0, 1, 1, 1, 0, 0}, 0x1FF8},
      {"range typed backwards", "ATMEL", "AT89S52", {0, "20", "10", "1"}, {0x10, 0x20, 0, 1, 1, 1, 0, 0}, 0x20},
      {"decimal step ten in ASCII", "ATMEL", "AT89S52", {1, "0", "3", "10", true}, {0, 3, 0, 0, 0, 10, 0, 0}, 0},
      {"Asc entry of the second zone", "MICROCHIP", "PIC16F628A", {3, "70", "7F", "1", false, true}, {0x70, 0x7F, 1, 0, 1, 1, 1, 0}, 0x70},
      {"word zone scrolls to the word's byte", "MICROCHIP", "PIC16F628A", {0, "100", "103", "2", true, false, true}, {0x100, 0x103, 0, 1, 0, 2, 0, 1}, 0x200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmMain& w = rig_.Start();
    ASSERT_EQ(1, w.SelectChip(c.maker, c.chip));
    // OK ticks the box in the program dialog's remembered record, so the record needs one to tick.
    // It is the first check box added for this window, which is why CheckState[0] can be read
    // below.
    w.FormOptions()[foProgram].Add(ControlKind::CheckBox, "ckbINC", 0);
    // Built without a parent because rig_.Stop() runs while this object is still in scope. A Qt
    // parent deletes its children when it is destroyed, which must not happen to an object on the
    // stack.
    TfrmAutoInc dialog(w.SerialNumbers().DialogHost());
    Fill(dialog, c.typed);
    dialog.BtnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const SnSettingsGroup& sn = w.State().SnSettings;
    EXPECT_TRUE(sn.Exist);
    EXPECT_FALSE(sn.UseUserDll);
    EXPECT_EQ(sn.Inc, c.expected);
    EXPECT_TRUE(testing::HexView(w).Buffer().IfINCOn());
    // The settings and the hex view's buffer each keep the area. Both are compared, since counting
    // works on the buffer while the saved state comes from the settings.
    EXPECT_EQ(testing::HexView(w).Buffer().GetINCStruct(), c.expected);
    EXPECT_EQ(testing::HexView(w).GetFocusZone(), static_cast<int>(c.expected.Zone));
    EXPECT_EQ(testing::HexView(w).GetCurrentFocusAdr(), c.caretOffset);
    // The area is framed and left out of the checksum; the program dialog's box is ticked.
    ASSERT_EQ(testing::HexView(w).Buffer().GetSolidSections().size(), 1u);
    EXPECT_EQ(testing::HexView(w).Buffer().GetSolidSections()[0].frameColour, clPurple);
    // The built-in area's grey, lighter than a plug-in's ranges.
    EXPECT_EQ(testing::HexView(w).Buffer().GetSolidSections()[0].firstColour, RGBColor(0xE5, 0xE5, 0xE5));
    EXPECT_EQ(w.FormOptions()[foProgram].CheckState[0], 1);
    // Ends this window so that the next case starts with no area, no frame and no remembered tick
    // from this one.
    rig_.Stop();
  }
}

TEST_F(SerialTest, ZoneEntriesAndTheirDefaultRanges) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A");
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  // Two entries for each of the chip's three zones. Entry 0 is the first zone as Hex and entry 3
  // the second zone as Asc.
  ASSERT_EQ(ui.cmbZone->count(), 6);
  EXPECT_EQ(ui.cmbZone->itemText(0).toStdString(), w.pBasicInfo()->Zone[0].Name + " Hex");
  EXPECT_EQ(ui.cmbZone->itemText(3).toStdString(), w.pBasicInfo()->Zone[1].Name + " Asc");
  // The default range is the last eight units of the zone, padded to seven digits. This zone ends
  // at word 7FF, so the range starts at 7FF - 7 = 7F8.
  EXPECT_EQ(ui.edBgn->text(), "00007F8");
  EXPECT_EQ(ui.edEnd->text(), "00007FF");
  EXPECT_EQ(ui.lblUnit1->text(), "Word");
  ui.cmbZone->setCurrentIndex(2);
  // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the
  // user, so the test emits it. The dialog fills in the new zone's default range on that signal;
  // the plain setCurrentIndex(0) further down therefore leaves the typed 0000070 standing.
  emit ui.cmbZone->activated(2);
  EXPECT_EQ(ui.edBgn->text(), "0000078");
  EXPECT_EQ(ui.lblUnit2->text(), "Byte");
  // Restoring a remembered zone keeps the remembered range.
  ui.edBgn->setText("0000070");
  ui.cmbZone->setCurrentIndex(0);
  EXPECT_EQ(ui.edBgn->text(), "0000070");
}

TEST_F(SerialTest, KeyFilterAdmitsHexDigitsInCapitals) {
  TfrmMain& w = Start();
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  ui.edBgn->clear();
  // The keys go through one by one: 1 stays, a becomes A, the dash, the G and the space are
  // dropped, f becomes F and 9 stays, which leaves 1AF9. The keys have to be sent as events, since
  // setText() would go past the filter.
  QTest::keyClicks(ui.edBgn, "1a-G f9");
  EXPECT_EQ(ui.edBgn->text(), "1AF9");
  QTest::keyClick(ui.edBgn, Qt::Key_Backspace);
  EXPECT_EQ(ui.edBgn->text(), "1AF");
  // A widget reports focus only in a visible, active window, so the dialog is shown and activated
  // before Return is tried.
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ui.edBgn->setFocus();
  ASSERT_TRUE(ui.edBgn->hasFocus());
  QTest::keyClick(ui.edBgn, Qt::Key_Return);
  EXPECT_TRUE(ui.edEnd->hasFocus());
  QTest::keyClick(ui.edEnd, Qt::Key_Enter);
  EXPECT_TRUE(ui.edStep->hasFocus());
  QTest::keyClick(ui.edStep, Qt::Key_Return);
  // Return in the last field must not press a default button, as it could in a plain QDialog. The
  // dialog staying open shows that the key was taken by the field.
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SerialTest, BadFieldsAreRefusedAndChangeNothing) {
  TfrmMain& w = Start();
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  // A first, accepted dialog gives the window real settings, so that the refusals below have
  // something to leave unchanged.
  Fill(dialog, {0, "10", "13", "1"});
  ui.edInitFile->setText(QString::fromStdString((files_ / "first.bin").string()));
  dialog.BtnOKClick();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // Copies, not references: the settings are compared with these after each refused OK, and a
  // reference would compare them with themselves.
  const tgINCStruct before = w.State().SnSettings.Inc;
  const std::string fileBefore = w.State().SnSettings.InitFile;

  struct Case {
    Typed typed;
    // Only a part of the text shown. For the range message it is the text before %1, because the
    // program puts its own values in from there on. That row ends at 2000, one past the zone's
    // last address 1FFF. A step of 000 is refused as 0 is, so the value counts and not the
    // spelling, and an empty field is an error and not a zero.
    std::string message;
  } cases[] = {
      {{0, "", "13", "1"}, "'' is not a valid hexadecimal number"},
      {{0, "10", "13", "A"}, "'A' is not a valid decimal number"},
      // Every chip would get the same number.
      {{0, "10", "13", "0"}, Txt(T_SnStepZero)},
      {{0, "10", "13", "000"}, Txt(T_SnStepZero)},
      {{0, "10", "", "1"}, "'' is not a valid hexadecimal number"},
      // The range does not lie inside its zone: the text up to the range.
      {{0, "1FF0", "2000", "1"}, Txt(T_SnRangeOutsideZone).substr(0, Txt(T_SnRangeOutsideZone).find("%1"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new dialog for each row, so its result cannot be the Accepted of an earlier one.
    TfrmAutoInc again(w.SerialNumbers().DialogHost(), &w);
    const SnControls againUi(again);
    Fill(again, c.typed);
    // A path other than the accepted one, so that taking it over or creating the file before the
    // fields are checked would show up below.
    againUi.edInitFile->setText(QString::fromStdString((files_ / "other.bin").string()));
    rig_.prompt.asked.clear();
    again.BtnOKClick();
    EXPECT_NE(again.result(), QDialog::Accepted);
    // One message for each refused OK. The record was cleared just before, so the count covers
    // this press alone.
    ASSERT_EQ(rig_.prompt.asked.size(), 1u);
    EXPECT_NE(rig_.prompt.asked[0].text.find(c.message), std::string::npos) << rig_.prompt.asked[0].text;
    EXPECT_EQ(w.State().SnSettings.Inc, before);
    EXPECT_EQ(testing::HexView(w).Buffer().GetINCStruct(), before);
    EXPECT_EQ(w.State().SnSettings.InitFile, fileBefore);
    EXPECT_FALSE(std::filesystem::exists(files_ / "other.bin"));
  }
}

TEST_F(SerialTest, NumberSurvivesARestartThroughTheInitialValueFile) {
  const auto file = files_ / "serial.bin";
  // Declared outside the block because these two are all that the second window takes from the
  // first, apart from the file on disk.
  FormOptionSet remembered;
  Bytes next;
  {
    TfrmMain& w = Start();
    // The answer has to be waiting before the menu entry is triggered: the dialog is modal, and
    // trigger() returns only after it has closed.
    auto answer = ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
      const SnControls ui(d);
      Fill(d, {0, "100", "103", "1"});
      ui.edInitFile->setText(QString::fromStdString(file.string()));
      d.BtnOKClick();
    });
    w.MenuItem("menuAutoINC")->trigger();
    ASSERT_EQ(answer->answered(), 1);
    ASSERT_TRUE(w.State().SnSettings.Exist);
    // OK writes the bytes the area holds at that moment, so the file starts out equal to the
    // buffer, four bytes for 100 to 103.
    EXPECT_EQ(FileBytes(file), BufferBytes(w, 0, 0x100, 4));

    // The test button saves the number, then shows the next one.
    TfrmAutoInc dialog(w.SerialNumbers().DialogHost());
    const SnControls ui(dialog);
    // The dialog opened from the menu left its fields in this record as they were typed, so the
    // start comes back as 100 and not padded to seven digits.
    w.LoadFormOption(dialog, w.FormOptions()[foAutoInc]);
    EXPECT_EQ(ui.edBgn->text(), "100");
    const Bytes first = BufferBytes(w, 0, 0x100, 4);
    dialog.BtnTestNormalClick();
    EXPECT_EQ(FileBytes(file), first);
    // Test leaves the file one number behind the buffer: the file keeps the number that was there,
    // the buffer moves to the next.
    EXPECT_NE(BufferBytes(w, 0, 0x100, 4), first);

    // Two chips programmed: each is counted and saved.
    for (int chip = 0; chip < 2; ++chip) {
      // Increase counts in the buffer only; the file follows with WriteSnInitFile. Called in this
      // order, both hold the same number after each chip.
      ASSERT_TRUE(testing::HexView(w).Increase());
      ASSERT_TRUE(w.WriteSnInitFile()) << w.SerialNumbers().SnInitFileError();
    }
    next = BufferBytes(w, 0, 0x100, 4);
    EXPECT_EQ(FileBytes(file), next);
    // Three counts have been made since OK, one by Test and two for the chips. The area's four
    // bytes FF FF FF FF wrap to 0, then go to 1 and 2. The lowest address holds the lowest byte.
    EXPECT_EQ(next, (Bytes{0x02, 0x00, 0x00, 0x00}));
    remembered = w.FormOptions();
    rig_.Stop();
  }
  // A new run: the dialog's remembered states applied unseen, then the file read back.
  TfrmMain& w = Start();
  // Shows that the new window does not have the number yet, so finding it later proves that it
  // came from the file.
  EXPECT_NE(BufferBytes(w, 0, 0x100, 4), next);
  w.FormOptions() = remembered;
  SnSettingsGroup& sn = w.State().SnSettings;
  sn.Exist = true;
  sn.InitFile = file.string();
  // Neither loading the number nor counting it may depend on the view being open to editing.
  testing::HexView(w).SetReadOnly(true);
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  w.LoadFormOption(dialog, w.FormOptions()[foAutoInc]);
  // The area has to be set before the file is read, since it says where the bytes go and how many
  // are needed. ApplySettings takes it from the fields that LoadFormOption has just restored,
  // without the dialog being shown.
  ASSERT_TRUE(dialog.ApplySettings(false));
  ASSERT_TRUE(w.ReadSnInitFile());
  EXPECT_EQ(BufferBytes(w, 0, 0x100, 4), next);
  ASSERT_TRUE(testing::HexView(w).Increase());
  EXPECT_EQ(BufferBytes(w, 0, 0x100, 4), (Bytes{0x03, 0x00, 0x00, 0x00}));
}

// Cancel, Escape and the close button after Test leave the window as it was before the dialog:
// numbering that was off stays off (no area, no mark, the program dialog's box unticked, the
// buffer's bytes, the dialog's remembered fields); numbering that was on goes on with its own area,
// number and file. Only OK applies what the test showed.
TEST_F(SerialTest, ADialogClosedWithoutOkAfterItsTestLeavesTheWindowAsItWas) {
  // The ways to leave the dialog without OK. Each goes through the real button, key or window
  // close, so all of them have to reach the same restoring code.
  struct Way {
    const char* what;
    std::function<void(TfrmAutoInc&)> close;
  } ways[] = {
      {"Cancel", [](TfrmAutoInc& d) { testing::Named<QPushButton>(d, "BtnClose")->click(); }},
      {"Escape", [](TfrmAutoInc& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"the close button", [](TfrmAutoInc& d) { d.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    TfrmMain& w = Start();
    FormOptionSet& records = w.FormOptions();
    tgFormOption& program = records[foProgram];
    // Find gives a negative index when the record has no such box. The box is added only then, so
    // there is not a second one of the same name, and its index is looked up instead of assumed.
    if (program.Find(ControlKind::CheckBox, "ckbINC") < 0) program.Add(ControlKind::CheckBox, "ckbINC", 0);
    const auto box = static_cast<std::size_t>(program.Find(ControlKind::CheckBox, "ckbINC"));
    program.CheckState[box] = 0;
    // A reference, like the buffer below, so each check reads the state as it is then, after the
    // dialogs have changed it.
    const SnSettingsGroup& sn = w.State().SnSettings;
    const CZoneBuffer& buffer = testing::HexView(w).Buffer();
    // The pattern lies where the tested area will go, so bytes left over from the test would be
    // seen. The other pair is the number 0x0041, lowest byte first, in the area that numbering
    // uses in the second half.
    const Bytes pattern{0x5A, 0xA5, 0x12, 0x34}, first{0x41, 0x00};
    ASSERT_TRUE(testing::HexView(w).SetData(0, 0x100, 4, pattern.data(), clDefault, true));
    ASSERT_TRUE(testing::HexView(w).SetData(0, 0x10, 2, first.data(), clDefault, true));
    // Opens the dialog from the menu, as a user does, presses Test and closes it. The check in
    // between matters: if Test had changed nothing, finding the old bytes afterwards would prove
    // nothing.
    auto testThenClose = [&](const std::filesystem::path& file) {
      auto answer = ModalAnswer::For<TfrmAutoInc>([&](TfrmAutoInc& d) {
        Fill(d, {0, "100", "103", "1"});
        SnControls(d).edInitFile->setText(QString::fromStdString(file.string()));
        d.BtnTestNormalClick();
        EXPECT_NE(BufferBytes(w, 0, 0x100, 4), pattern) << "the test shows the next number";
        way.close(d);
      });
      w.MenuItem("menuAutoINC")->trigger();
      EXPECT_EQ(answer->answered(), 1);
    };

    // A copy taken before the dialog opens. Fields typed into a dialog that is then cancelled must
    // not become the ones remembered for next time.
    const tgFormOption remembered = records[foAutoInc];
    const std::string name = way.what;
    testThenClose(files_ / (name + "-off.bin"));
    EXPECT_FALSE(sn.Exist);
    EXPECT_FALSE(buffer.IfINCOn());
    EXPECT_TRUE(buffer.GetSolidSections().empty());
    EXPECT_EQ(BufferBytes(w, 0, 0x100, 4), pattern);
    EXPECT_EQ(program.CheckState[box], 0);
    EXPECT_EQ(records[foAutoInc], remembered);
    std::string why;
    // With numbering off the engine's call still succeeds, but it has nothing to reserve and
    // changes no byte.
    EXPECT_EQ(w.SerialNumbers().EngineHooks().ReserveNextNumber(why), ec::Ok);
    EXPECT_EQ(BufferBytes(w, 0, 0x100, 4), pattern) << "no chip is numbered";

    // Numbering on at 10-11: the test of another area and file, then closed, leaves it numbering.
    const std::filesystem::path kept = files_ / (name + "-kept.bin");
    {
      // This dialog has the window as its parent, so it lives in a block of its own and is gone
      // before rig_.Stop().
      TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
      Fill(dialog, {0, "10", "11", "1"});
      SnControls(dialog).edInitFile->setText(QString::fromStdString(kept.string()));
      dialog.BtnOKClick();
      ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    const tgINCStruct area = sn.Inc;
    // The area tested here is 100 to 103 with another file, while numbering is on at 10 to 11. The
    // close has to bring back both the area and the path, not just switch something off.
    testThenClose(files_ / (name + "-on.bin"));
    EXPECT_TRUE(sn.Exist);
    EXPECT_EQ(sn.Inc, area);
    EXPECT_EQ(sn.InitFile, kept.string());
    EXPECT_EQ(buffer.GetINCStruct(), area);
    ASSERT_EQ(buffer.GetSolidSections().size(), 1u);
    EXPECT_EQ(buffer.GetSolidSections()[0].firstAdr, 0x10u);
    EXPECT_EQ(BufferBytes(w, 0, 0x100, 4), pattern);
    EXPECT_EQ(program.CheckState[box], 1);
    // The next chip gets the number the window had, and its file the one after.
    EXPECT_EQ(w.SerialNumbers().EngineHooks().ReserveNextNumber(why), ec::Ok) << why;
    // Reserving leaves 0x41 in the buffer for the chip about to be programmed and writes 0x42 to
    // the file for the one after it.
    EXPECT_EQ(BufferBytes(w, 0, 0x10, 2), first);
    EXPECT_EQ(FileBytes(kept), (Bytes{0x42, 0x00}));
    rig_.Stop();
  }
}

TEST_F(SerialTest, FailedOrUnusableInitialValueFilesAreReported) {
  TfrmMain& w = Start();
  // A plain file is used as if it were a folder, so creating anything beneath it fails whatever
  // rights the user running the test has.
  std::ofstream(files_ / "plain") << "x";
  const auto unwritable = files_ / "plain" / "serial.bin";
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  Fill(dialog, {0, "100", "103", "1"});
  ui.edInitFile->setText(QString::fromStdString(unwritable.string()));
  // The checks below go on with the four-byte area of this dialog, even though its OK is not
  // accepted: the short-file message counts against those four bytes.
  dialog.BtnOKClick();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(Asked(rig_.prompt, "cannot write the initial-value file"));
  // The engine's save after a programmed chip gives the failure and its reason.
  EXPECT_FALSE(w.WriteSnInitFile());
  EXPECT_NE(w.SerialNumbers().SnInitFileError().find(unwritable.string()), std::string::npos);

  // A file shorter than the area loads nothing and says so.
  const auto shortFile = files_ / "short.bin";
  std::ofstream(shortFile, std::ios::binary) << "ab";
  w.State().SnSettings.InitFile = shortFile.string();
  const Bytes before = BufferBytes(w, 0, 0x100, 4);
  rig_.prompt.asked.clear();
  EXPECT_FALSE(w.ReadSnInitFile());
  EXPECT_TRUE(Asked(rig_.prompt, "holds 2 bytes; the serial-number area needs 4"));
  // Two bytes would have fitted the start of the area, but a short file is refused whole and none
  // of it is copied.
  EXPECT_EQ(BufferBytes(w, 0, 0x100, 4), before);
  // A missing one loads nothing, silently.
  w.State().SnSettings.InitFile = (files_ / "none.bin").string();
  rig_.prompt.asked.clear();
  // A missing file counts as success, unlike a short one: there is no number to restore yet, and
  // the area keeps what the buffer holds.
  EXPECT_TRUE(w.ReadSnInitFile());
  EXPECT_TRUE(rig_.prompt.asked.empty());
  // No file set: nothing to do; serial numbers off: nothing to save.
  w.State().SnSettings.InitFile.clear();
  // The two cases differ in their result. With numbering on and no path set, the save has nothing
  // to do and succeeds; with numbering off it returns false.
  EXPECT_TRUE(w.WriteSnInitFile());
  w.State().SnSettings.Exist = false;
  EXPECT_FALSE(w.WriteSnInitFile());
}

TEST_F(SerialTest, ResetSwitchesSerialNumbersOffAndOkSwitchesThemOnAgain) {
  TfrmMain& w = Start();
  // The programming guide has a box of its own for serial numbers. OK ticks it and Reset unticks
  // it, as with the program dialog's box.
  w.FormOptions()[foProgramGuide].Add(ControlKind::CheckBox, "ckbINC", 0);
  {
    TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
    Fill(dialog, {0, "10", "11", "1"});
    dialog.BtnOKClick();
  }
  EXPECT_EQ(w.FormOptions()[foProgramGuide].CheckState[0], 1);
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  // Typed but not applied. Reset must not take this path over, so the stored one stays empty.
  ui.edInitFile->setText("x.bin");
  dialog.BtnResetClick();
  const SnSettingsGroup& sn = w.State().SnSettings;
  EXPECT_FALSE(sn.Exist);
  EXPECT_TRUE(sn.InitFile.empty());
  EXPECT_FALSE(testing::HexView(w).Buffer().IfINCOn());
  EXPECT_TRUE(testing::HexView(w).Buffer().GetSolidSections().empty());
  const tgFormOption& guide = w.FormOptions()[foProgramGuide];
  // Looked up again by name, so the check does not depend on where the box now stands in the
  // record.
  const int inc = guide.Find(ControlKind::CheckBox, "ckbINC");
  ASSERT_GE(inc, 0);
  EXPECT_EQ(guide.CheckState[static_cast<std::size_t>(inc)], 0);
  EXPECT_TRUE(Asked(rig_.prompt, Msg(S_SN_ClearSerialNumber)));

  // With an empty file path OK switches them on and writes no file.
  TfrmAutoInc again(w.SerialNumbers().DialogHost(), &w);
  Fill(again, {0, "10", "11", "1"});
  again.BtnOKClick();
  EXPECT_TRUE(sn.Exist);
  EXPECT_TRUE(sn.InitFile.empty());
  EXPECT_TRUE(testing::HexView(w).Buffer().IfINCOn());
}

TEST_F(SerialTest, ShowingFollowsTheSettingsAndTheProjectProtection) {
  TfrmMain& w = Start();
  SnSettingsGroup& sn = w.State().SnSettings;
  // A path left in the settings while numbering is off. The dialog shows it only when numbering is
  // on, so the field stays empty in the first half and shows it in the second.
  sn.InitFile = "kept.bin";
  {
    TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
    const SnControls ui(dialog);
    dialog.FormShow();
    EXPECT_EQ(ui.SNPage->currentWidget(), ui.tabNormal);
    EXPECT_TRUE(ui.edInitFile->text().isEmpty());  // serial numbers are off
    EXPECT_TRUE(ui.BtnOK->isEnabled());
  }
  sn.Exist = true;
  sn.UseUserDll = true;
  // Protection does not keep the dialog from showing its page, algorithm and file. It disables the
  // controls that would change the numbering or the buffer, on both pages.
  w.State().ProjectState.ProtectMode = true;
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  dialog.FormShow();
  EXPECT_EQ(ui.SNPage->currentWidget(), ui.tabUser);
  EXPECT_EQ(ui.cmbAlgoSelect->currentIndex(), 1);
  EXPECT_EQ(ui.edInitFile->text(), "kept.bin");
  // The type is spelled out because the list mixes push buttons and a combo box, from which no
  // common pointer type could be deduced.
  for (QWidget* b : std::initializer_list<QWidget*>{ui.BtnOK, ui.cmbAlgoSelect, ui.BtnTestNormal, ui.BtnResetNormal,
                                                    ui.BtnBeforePro, ui.BtnAfterPro, ui.BtnResetUser})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// A program folder of the test's own with the sample plug-in, the scripted one, and files that
// are no plug-ins.
std::filesystem::path PluginHome() {
  // Has to be read before the program folder is switched to the new one. Where a caller passes
  // this function's result straight to the switch, the argument is worked out first, so the order
  // holds.
  const auto installed = ProgramFolder();
  const auto home = testing::FreshTestFolder("home");
  // The installed folder is called SerialNumber. Linux tells the two spellings apart, so the tests
  // that list plug-ins from here also cover a folder whose letters differ in case.
  const auto folder = home / "serialnumber";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(installed / "SerialNumber/AsciiSerial.so", folder / "AsciiSerial.so");
  // The link leads to the running test program. The fixtures lie beside it, so they are found
  // whatever the working directory is.
  std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "plugin_fixtures/SnFixture.so",
                             folder / "SnFixture.so");
  // This one has the right extension but is no library, and the text file has neither. The list
  // must pass over both without failing.
  std::ofstream(folder / "junk.so") << "x";
  std::ofstream(folder / "readme.txt") << "x";
  return home;
}

std::string Zone0Text(TfrmMain& w, std::uint32_t offset, std::uint32_t len) {
  const Bytes b = BufferBytes(w, 0, offset, len);
  return {b.begin(), b.end()};
}

TEST_F(SerialTest, PluginPageListsChoosesAndTestsALibrary) {
  // The chip is selected before the program folder is switched, because the chip catalogue is read
  // from the installed folder.
  TfrmMain& w = Start();
  const auto home = PluginHome();
  SetProgramFolderForTesting(home);
  // Puts the program folder back when the test ends, also when an ASSERT leaves it early. Without
  // it a later test in the same run would look in the test's own folder.
  struct Restore {
    ~Restore() { SetProgramFolderForTesting(""); }
  } restore;
  // The list is read without touching the plug-in in use.
  ASSERT_TRUE(w.Workspace().snPlugins.LoadSnDll("SnFixture.so"));
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  // Two of the four files are plug-ins. An entry shows the plug-in's own name, then the file name
  // in brackets. Their order matters to the tests, which choose by index.
  ASSERT_EQ(ui.cmbUserAlgo->count(), 2);
  EXPECT_EQ(ui.cmbUserAlgo->itemText(0), "ASCII serial number[AsciiSerial.so]");
  EXPECT_EQ(ui.cmbUserAlgo->itemText(1), "Fixture[SnFixture.so]");
  EXPECT_EQ(w.Workspace().snPlugins.LoadedPath().filename(), "SnFixture.so");

  ui.cmbAlgoSelect->setCurrentIndex(1);
  emit ui.cmbAlgoSelect->activated(1);
  EXPECT_EQ(ui.SNPage->currentWidget(), ui.tabUser);
  ui.cmbUserAlgo->setCurrentIndex(0);
  emit ui.cmbUserAlgo->activated(0);
  EXPECT_TRUE(ui.memAlgo->toPlainText().startsWith("[Device]"));
  EXPECT_FALSE(testing::SaveFormShot(dialog, "serial-number-plugin-page").empty());
  EXPECT_TRUE(ui.memAlgo->toPlainText().contains("Eight decimal digits"));
  // Choosing an entry reads its description but does not switch the plug-in in use. That happens
  // with OK.
  EXPECT_EQ(w.Workspace().snPlugins.LoadedPath().filename(), "SnFixture.so");

  // A plug-in made for no chip in particular is taken after both warnings.
  rig_.prompt.asked.clear();
  dialog.BtnOKClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(Asked(rig_.prompt, Msg(S_SN_EroDevice)));
  EXPECT_TRUE(Asked(rig_.prompt, Msg(S_SN_EroManufactory)));
  const SnSettingsGroup& sn = w.State().SnSettings;
  EXPECT_TRUE(sn.Exist);
  EXPECT_TRUE(sn.UseUserDll);
  // Only the file name is compared, since the setting may hold a whole path.
  EXPECT_EQ(std::filesystem::path(sn.UserDllName).filename(), "AsciiSerial.so");
  EXPECT_EQ(w.Workspace().snPlugins.LoadedPath().filename(), "AsciiSerial.so");
  // The plug-in brings two ranges of its own, where the built-in numbers have a single one.
  ASSERT_EQ(testing::HexView(w).Buffer().GetSolidSections().size(), 2u);
  for (const tgSolidSection& range : testing::HexView(w).Buffer().GetSolidSections())
    EXPECT_EQ(range.firstColour, RGBColor(0xE0, 0xE0, 0xE0));
  w.resize(900, 600);
  EXPECT_FALSE(testing::SaveFormShot(testing::HexView(w), "serial-number-plugin-ranges").empty());
  // Counting by the built-in increment does not save for a plug-in.
  EXPECT_FALSE(w.WriteSnInitFile());

  // The sample numbers by its own counter, whatever the test buttons' chip numbers: each number
  // is taken before its chip, so one handed out and never programmed leaves a gap.
  dialog.BtnBeforeProClick();
  EXPECT_EQ(Zone0Text(w, 0x10, 8), "00000001");
  dialog.BtnBeforeProClick();
  EXPECT_EQ(Zone0Text(w, 0x10, 8), "00000002");
  EXPECT_FALSE(testing::SaveFormShot(testing::HexView(w), "serial-number-plugin-bytes").empty());
  rig_.prompt.asked.clear();
  dialog.BtnAfterProClick();
  EXPECT_TRUE(Asked(rig_.prompt, "Serial number 00000002 programmed."));
  dialog.BtnBeforeProClick();
  // Three numbers have been handed out and one chip reported as programmed. Number 1 was taken and
  // not used, and it does not come back.
  EXPECT_EQ(Zone0Text(w, 0x10, 8), "00000003");

  // A scan by another dialog leaves the run's plug-in alone.
  { TfrmAutoInc another(w.SerialNumbers().DialogHost(), &w); }
  EXPECT_EQ(w.Workspace().snPlugins.LoadedPath().filename(), "AsciiSerial.so");

  // Applying the built-in page afterwards switches the plug-in off.
  TfrmAutoInc builtIn(w.SerialNumbers().DialogHost(), &w);
  Fill(builtIn, {0, "10", "11", "1"});
  builtIn.BtnOKClick();
  // Only one source of numbers is in force: numbering stays on, but the built-in area now supplies
  // it.
  EXPECT_FALSE(sn.UseUserDll);
  EXPECT_TRUE(sn.Exist);
}

TEST_F(SerialTest, EngineHooksSaveEachNumberAndReportFailures) {
  TfrmMain& w = Start();
  ISerialNumberHooks& hooks = w.SerialNumbers().EngineHooks();
  std::string why;
  EXPECT_FALSE(hooks.UsesPlugin());
  // The hook treats numbering that is off as success, because the engine would take an error as a
  // reason to stop. WriteSnInitFile, which it is easily confused with, returns false in that
  // state.
  EXPECT_EQ(hooks.SaveInitFile(why), ec::Ok);  // serial numbers off: nothing to keep
  EXPECT_EQ(hooks.ReserveNextNumber(why), ec::Ok);

  const auto file = files_ / "engine.bin";
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost());
  const SnControls ui(dialog);
  Fill(dialog, {0, "100", "101", "1"});
  ui.edInitFile->setText(QString::fromStdString(file.string()));
  dialog.BtnOKClick();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // What the engine does after each programmed chip.
  ASSERT_TRUE(testing::HexView(w).Increase());
  EXPECT_EQ(hooks.SaveInitFile(why), ec::Ok);
  EXPECT_EQ(FileBytes(file), (Bytes{0x00, 0x00}));
  // Before a chip: the number after the one it gets goes to the file first.
  EXPECT_EQ(hooks.ReserveNextNumber(why), ec::Ok) << why;
  // The file is now one ahead of the buffer. Should the run end between here and the next save, a
  // restart begins at 1, so number 0 cannot go to two chips; the price is a gap. After the count
  // the buffer holds 1 as well, and the save that follows writes the same bytes again.
  EXPECT_EQ(FileBytes(file), (Bytes{0x01, 0x00}));
  EXPECT_EQ(BufferBytes(w, 0, 0x100, 2), (Bytes{0x00, 0x00}));
  ASSERT_TRUE(testing::HexView(w).Increase());
  EXPECT_EQ(hooks.SaveInitFile(why), ec::Ok);
  EXPECT_EQ(FileBytes(file), (Bytes{0x01, 0x00}));

  std::ofstream(files_ / "plain") << "x";
  w.State().SnSettings.InitFile = (files_ / "plain" / "engine.bin").string();
  ASSERT_TRUE(testing::HexView(w).Increase());
  // The same write failure has two codes, one for before a chip is programmed and one for after.
  // The reason names the file in both.
  EXPECT_EQ(hooks.SaveInitFile(why), ec::SnAfterProgram);
  EXPECT_NE(why.find("cannot write the initial-value file " + w.State().SnSettings.InitFile), std::string::npos) << why;
  EXPECT_EQ(hooks.ReserveNextNumber(why), ec::SnBeforeProgram);
  EXPECT_NE(why.find("cannot write the initial-value file " + w.State().SnSettings.InitFile), std::string::npos) << why;
  // The file used before is left as it was: the failed calls went to the new path only.
  EXPECT_EQ(FileBytes(file), (Bytes{0x01, 0x00}));

  // A plug-in named by the settings runs, whatever library was loaded last; one that is gone
  // fails both calls and says why.
  SetProgramFolderForTesting(PluginHome());
  w.State().SnSettings.UseUserDll = true;
  // A full path with a .dll ending, as settings from Windows hold it. The plug-in is found by the
  // name alone, as AsciiSerial.so in the current program folder.
  w.State().SnSettings.UserDllName = "D:\\Fusebay\\SerialNumber\\AsciiSerial.dll";
  // Loads another library first, so the hooks have to go back to the one the settings name.
  ASSERT_TRUE(w.Workspace().snPlugins.LoadSnDll("SnFixture.so"));
  EXPECT_TRUE(hooks.UsesPlugin());
  EXPECT_TRUE(hooks.BeforeProgramming(7));
  // The chip number passed was 7, but the plug-in counts for itself and starts at 1.
  EXPECT_EQ(Zone0Text(w, 0x10, 8), "00000001");
  std::string message;
  EXPECT_TRUE(hooks.AfterProgramming(7, message));
  EXPECT_EQ(message, "Serial number 00000001 programmed.");
  w.State().SnSettings.UserDllName = "Gone.dll";
  rig_.prompt.asked.clear();
  EXPECT_FALSE(hooks.BeforeProgramming(8));
  EXPECT_TRUE(Asked(rig_.prompt, "\"Gone.dll\"  " + Msg(S_FileNotExist)));
  // The failed call leaves the area's last number standing; nothing is cleared or counted.
  EXPECT_EQ(Zone0Text(w, 0x10, 8), "00000001");
  EXPECT_FALSE(hooks.AfterProgramming(8, message));
  // Must come before the chip is selected below, since the catalogue is not in the test's folder.
  SetProgramFolderForTesting("");

  // A new chip switches serial numbers off, area included.
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  EXPECT_FALSE(w.State().SnSettings.Exist);
  EXPECT_FALSE(testing::HexView(w).Buffer().IfINCOn());
}

TEST_F(SerialTest, APluginForAnotherChipIsRefusedAndTheRunKeepsItsPlugin) {
  TfrmMain& w = Start();
  const auto home = PluginHome();
  SetProgramFolderForTesting(home);
  struct Restore {
    ~Restore() { SetProgramFolderForTesting(""); }
  } restore;
  // The scripted plug-in names another chip.
  void* h = dlopen((home / "serialnumber/SnFixture.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  fixtures::SnScript script;
  // The selected chip is an AT89S52, so the name differs while the maker matches. That is why the
  // device message is expected and the maker's is not.
  script.chipName = "AT89C51";
  script.maker = "ATMEL";
  reinterpret_cast<SnFixtureConfigureFn>(dlsym(h, "Fixture_Configure"))(&script);
  ASSERT_TRUE(w.Workspace().snPlugins.LoadSnDll("AsciiSerial.so"));
  TfrmAutoInc dialog(w.SerialNumbers().DialogHost(), &w);
  const SnControls ui(dialog);
  ui.cmbAlgoSelect->setCurrentIndex(1);
  emit ui.cmbAlgoSelect->activated(1);
  ui.cmbUserAlgo->setCurrentIndex(1);
  rig_.prompt.asked.clear();
  dialog.BtnOKClick();
  // Unlike a plug-in that names no chip, which can be taken after its warnings, one that names a
  // different chip is refused. The check comes before the switch, so the plug-in in use stays
  // loaded.
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(Asked(rig_.prompt, Msg(S_SN_EroDevice)));
  EXPECT_FALSE(Asked(rig_.prompt, Msg(S_SN_EroManufactory)));
  EXPECT_FALSE(w.State().SnSettings.UseUserDll);
  EXPECT_EQ(w.Workspace().snPlugins.LoadedPath().filename(), "AsciiSerial.so");
  dlclose(h);
}

TEST_F(SerialTest, ExternalDataFillsTheBufferAndProtectsItOnlyWhenItLoaded) {
  TfrmMain& w = Start();
  const auto home = testing::FreshTestFolder("extern-home");
  std::filesystem::create_directories(home / "ExternDataSource");
  const auto fixtures = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "plugin_fixtures";
  std::filesystem::copy_file(ProgramFolder() / "ExternDataSource/ZonePattern.so", home / "ExternDataSource/ZonePattern.so");
  std::filesystem::copy_file(fixtures / "ExternNoEntry.so", home / "ExternDataSource/ExternNoEntry.so");
  // A library the user picks in the dialog is loaded where it lies.
  const auto elsewhere = testing::FreshTestFolder("extern-elsewhere");
  std::filesystem::copy_file(ProgramFolder() / "ExternDataSource/ZonePattern.so", elsewhere / "Picked.so");
  SetProgramFolderForTesting(home);
  struct Restore {
    ~Restore() { SetProgramFolderForTesting(""); }
  } restore;
  ExternDataCommand& command = w.ExternData();
  const ProjectStateGroup& project = w.State().ProjectState;
  const Bytes before = BufferBytes(w, 0, 0, 0x20);
  struct Case {
    const char* name;
    // No value means that the user cancelled the choice.
    std::optional<QString> chosen;
    std::string told;
  } cases[] = {
      {"cancel", std::nullopt, ""},
      {"no GetExternData", QString::fromStdString((home / "ExternDataSource/ExternNoEntry.so").string()), Msg(S_CannotLoad)},
      {"picked elsewhere, gone", QString::fromStdString((elsewhere / "Gone.so").string()),
       "\"" + (elsewhere / "Gone.so").string() + "\"  " + Msg(S_FileNotExist)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig_.prompt.asked.clear();
    // Stands in for the file dialog. The lambda refers to this round's case, so it must not be
    // called after the loop; it is replaced before the next load.
    command.ChooseLibrary = [&] { return c.chosen; };
    command.menuLoadExternDataClick();
    // Both sides must agree: a cancel is silent, and a failure has to say something.
    EXPECT_EQ(c.told.empty(), rig_.prompt.asked.empty());
    if (!c.told.empty()) {
      EXPECT_TRUE(Asked(rig_.prompt, c.told));
    }
    // Protection may only follow a load that worked. Otherwise a failed one would hide and lock a
    // buffer the user still needs to edit.
    EXPECT_FALSE(project.ProtectMode);
    EXPECT_FALSE(project.BufferHidden);
    EXPECT_EQ(BufferBytes(w, 0, 0, 0x20), before);
  }
  // A bare name with a .dll ending is looked up in the program folder, where the library is
  // ZonePattern.so.
  command.ChooseLibrary = [] { return std::optional<QString>("ZonePattern.dll"); };
  command.menuLoadExternDataClick();
  EXPECT_TRUE(project.ProtectMode);
  EXPECT_TRUE(project.BufferHidden);
  EXPECT_TRUE(testing::HexView(w).Buffer().GetLocked());
  const Bytes filled = BufferBytes(w, 0, 0, 4);
  EXPECT_EQ(filled, (Bytes{0x00, 0x01, 0x02, 0x03}));
  // The two project entries become usable although no project was opened, because the loaded data
  // puts the window in its protected state.
  EXPECT_TRUE(w.findChild<QAction*>("menuCloseProject")->isEnabled());
  EXPECT_TRUE(w.findChild<QAction*>("menuProjectOption")->isEnabled());

  // A new chip (from the installed catalogue) ends the protection.
  SetProgramFolderForTesting("");
  // The catalogue lies in the installed folder, so the program folder is switched there for the
  // selection and back again afterwards.
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT89S52"));
  SetProgramFolderForTesting(home);
  ASSERT_FALSE(project.ProtectMode);
  rig_.prompt.asked.clear();
  command.ChooseLibrary = [&] { return std::optional<QString>(QString::fromStdString((elsewhere / "Picked.so").string())); };
  command.menuLoadExternDataClick();
  EXPECT_TRUE(rig_.prompt.asked.empty());
  // The whole path is compared, because a lookup by name in the program folder would have missed
  // the place the user picked.
  EXPECT_EQ(w.Workspace().externData.LoadedPath(), elsewhere / "Picked.so");
  EXPECT_EQ(BufferBytes(w, 0, 0, 4), (Bytes{0x00, 0x01, 0x02, 0x03}));
  EXPECT_TRUE(project.ProtectMode);
}

TEST_F(SerialTest, Hcs301DialogShowsTheCounterAndStoresAllOrNothing) {
  TfrmMain& w = Start();
  Hcs301SettingsGroup& hcs = w.State().Hcs301Settings;
  // Clears the whole group first, so a value left by the window's start cannot pass for one set
  // here.
  hcs = {};
  hcs.Hcs301Data = 0x1A2B;
  hcs.Hcs301Step = 3;
  hcs.Hcs301Len = 2;
  hcs.Hcs301Hex = false;
  hcs.Hcs301Up = true;
  TfrmHCS301 dialog(hcs, rig_.prompt, 2, &w);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "HCS301");
  EXPECT_EQ(testing::Named<QLineEdit>(dialog, "Edit1")->text(), "0006");
  EXPECT_TRUE(testing::Named<QLineEdit>(dialog, "Edit1")->isReadOnly());
  EXPECT_EQ(testing::Named<QLineEdit>(dialog, "Edit2")->text(), "2");
  // The counter is shown in hexadecimal with small letters even though the group's hex flag is
  // off, so that flag does not govern this field. The step is plain decimal.
  EXPECT_EQ(testing::Named<QLineEdit>(dialog, "Edit3")->text(), "1a2b");
  EXPECT_EQ(testing::Named<QLineEdit>(dialog, "Edit4")->text(), "3");
  EXPECT_TRUE(testing::Named<QRadioButton>(dialog, "RadioButton2")->isChecked());
  EXPECT_FALSE(testing::Named<QRadioButton>(dialog, "RadioButton1")->isChecked());
  EXPECT_TRUE(testing::Named<QCheckBox>(dialog, "CheckBox1")->isChecked());
  EXPECT_FALSE(testing::SaveFormShot(dialog, "hcs301-dialog").empty());

  // A hex letter in the step: nothing is stored, the dialog stays open.
  testing::Named<QLineEdit>(dialog, "Edit3")->setText("00FF");
  testing::Named<QLineEdit>(dialog, "Edit4")->setText("1A");
  testing::Named<QRadioButton>(dialog, "RadioButton1")->setChecked(true);
  dialog.Button1Click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(Asked(rig_.prompt, Txt(T_Hcs301NotNumber, {"1A"})));
  EXPECT_EQ(hcs.Hcs301Data, 0x1A2B);
  EXPECT_FALSE(hcs.Hcs301Hex);

  testing::Named<QLineEdit>(dialog, "Edit4")->setText("5");
  testing::Named<QCheckBox>(dialog, "CheckBox1")->setChecked(false);
  dialog.Button1Click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The field is read as hexadecimal: 00FF is 255.
  EXPECT_EQ(hcs.Hcs301Data, 255);
  EXPECT_EQ(hcs.Hcs301Step, 5);
  EXPECT_TRUE(hcs.Hcs301Hex);
  EXPECT_FALSE(hcs.Hcs301Up);

  // Cancel keeps everything.
  TfrmHCS301 again(hcs, rig_.prompt, 2, &w);
  testing::Named<QLineEdit>(again, "Edit4")->setText("9");
  // The typed 9 is dropped with the dialog. The group keeps the 5 from the accepted one, since the
  // dialog writes to it only on OK.
  testing::Named<QPushButton>(again, "Button2")->click();
  EXPECT_EQ(hcs.Hcs301Step, 5);
}

}  // namespace
}  // namespace fb
