// The operation-list dialog: offered boxes and names by chip, the forced erase, the manual list
// editing, and — opened from the program dialog — Set, Cancel and Esc with the list, the program
// dialog's first line and the remembered states.

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "base/messages.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/ui/frm_program_setup.h"
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

namespace fb {
namespace {

using testing::FirstLine;
using testing::Named;
using testing::ProgramRig;

// Checks how the operation-list dialog turns tick boxes or a hand-edited list into the operation
// codes kept in the main state. The first tests build the dialog directly on a MainState and a
// made-up chip; the later ones reach it through the main window and the program dialog, where the
// first hint line and the remembered control states must follow. Set writes the list, while Cancel
// and Escape must leave it alone. Expected lists come from this helper, which fills the unused
// tail with the end marker so that whole lists can be compared with ==.
OperationCodes ListOf(std::initializer_list<std::uint32_t> codes) {
  OperationCodes list;
  list.fill(kOperationListEnd);
  std::copy(codes.begin(), codes.end(), list.begin());
  return list;
}

std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// The automatic boxes the dialog shows, top to bottom.
std::vector<std::string> ShownBoxes(TfrmProgramSetup& d) {
  // The y position comes first in the pair, so sorting gives the order on screen; findChildren
  // returns the boxes in child order, which need not match it.
  std::vector<std::pair<int, std::string>> shown;
  for (QCheckBox* b : Named<QGroupBox>(d, "GroupBox1")->findChildren<QCheckBox*>())
    if (b->isVisibleTo(&d)) shown.emplace_back(b->y(), b->objectName().toStdString());
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> out;
  for (auto& s : shown) out.push_back(s.second);
  return out;
}

CBasicInfo ChipWith(const char* maker, const char* type, const char* key) {
  CBasicInfo chip;
  chip.Maker = maker;
  chip.ChipType = type;
  chip.SpecialKey = key;
  chip.CanErase = chip.CanReadId = true;
  chip.Opcode[kOpProtect] = 0x4C;
  // The rules are updated after the fields are filled in. The tests vary maker, type and key,
  // while erase, ID reading and a protect opcode are present on each chip made here.
  chip.UpdateRules();
  return chip;
}

TEST(ProgramSetup, OffersBoxesAndNamesByChipAndComposes) {
  MainState state;
  // The 9 is no valid operation, so the destination list must end before it: Read ID and Program
  // show, and the Verify behind it does not.
  state.OperationList = ListOf({opReadId, opProgram, 9, opVerify});
  // With NO_READ neither Blank nor Verify is offered, as a box or as a name; the plain chip
  // further down differs only in this key and offers both.
  const CBasicInfo chip = ChipWith("ATMEL", "EEPROM", "NO_READ");
  {
    TfrmProgramSetup d(state, chip);
    d.show();
    EXPECT_EQ(ShownBoxes(d), (std::vector<std::string>{"ckbID", "ckbEraseFir", "ckbProtect"}));
    EXPECT_EQ(Items(Named<QListWidget>(d, "listSource")), (std::vector<std::string>{"Read ID", "Erase", "Program", "Protect"}));
    EXPECT_EQ(Items(Named<QListWidget>(d, "listDest")), (std::vector<std::string>{"Read ID", "Program"})) << "stops at a code outside 0..8";
    EXPECT_FALSE(Named<QFrame>(d, "pnlAuto")->isHidden());
    EXPECT_TRUE(Named<QFrame>(d, "pnlManul")->isHidden());
    EXPECT_EQ(d.focusWidget(), Named<QPushButton>(d, "BtnSet"));
    // A ticked box counts even where it is not shown (the chip's default Verify).
    Named<QCheckBox>(d, "ckbVerifyAft")->setChecked(true);
    Named<QCheckBox>(d, "ckbEraseFir")->setChecked(true);
    Named<QPushButton>(d, "BtnSet")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Read ID and Protect were left unticked and drop out although the old list held Read ID.
    // Program has no box among those shown and is still put in, between Erase and Verify.
    EXPECT_EQ(state.OperationList, ListOf({opErase, opProgram, opVerify}));
  }
  // This option swaps the first two places, in the boxes and in the source names alike: Erase now
  // stands above Read ID.
  state.ChipOptions.EraseBeforeID = true;
  const CBasicInfo plain = ChipWith("ATMEL", "EEPROM", "");
  TfrmProgramSetup d(state, plain);
  d.show();
  EXPECT_EQ(ShownBoxes(d), (std::vector<std::string>{"ckbEraseFir", "ckbID", "ckbBlankFir", "ckbVerifyAft", "ckbProtect"}));
  EXPECT_EQ(Items(Named<QListWidget>(d, "listSource")), (std::vector<std::string>{"Erase", "Read ID", "Program", "Blank", "Verify", "Protect"}));
  Named<QCheckBox>(d, "ckbID")->setChecked(true);
  Named<QCheckBox>(d, "ckbEraseFir")->setChecked(true);
  EXPECT_EQ(d.ComposeAutoList(), ListOf({opErase, opReadId, opProgram}));
  // The dialog is still open when the option changes, and the next composition follows it. The
  // order is thus taken from the state at composing time, not fixed when the dialog was built.
  state.ChipOptions.EraseBeforeID = false;
  EXPECT_EQ(d.ComposeAutoList(), ListOf({opReadId, opErase, opProgram}));
}

TEST(ProgramSetup, MotorolaMicrocontrollersAreAlwaysErased) {
  for (const char* maker : {"MOTOROLA", "FREESCALE", "ATMEL"}) {
    MainState state;
    const CBasicInfo chip = ChipWith(maker, "MCU", "");
    TfrmProgramSetup d(state, chip);
    d.show();
    // ATMEL is the control case: the same chip type, with the erase box free and unticked.
    const bool forced = std::string(maker) != "ATMEL";
    EXPECT_EQ(Named<QCheckBox>(d, "ckbEraseFir")->isChecked(), forced) << maker;
    EXPECT_EQ(Named<QCheckBox>(d, "ckbEraseFir")->isEnabled(), !forced) << maker;
    Named<QPushButton>(d, "BtnSet")->click();
    // No box is touched before Set, so the first code shows the default alone. A forced box is
    // disabled yet still counts, which puts Erase ahead of Program.
    EXPECT_EQ(state.OperationList[0], forced ? opErase : opProgram) << maker;
  }
}

TEST(ProgramSetup, ManualListTakesRepeatsAndNoMoreThanAListHolds) {
  MainState state;
  state.OperationList = ListOf({opProgram});
  const CBasicInfo chip = ChipWith("ATMEL", "EEPROM", "");
  TfrmProgramSetup d(state, chip);
  d.show();
  Named<QCheckBox>(d, "ckbManual")->click();
  EXPECT_TRUE(Named<QFrame>(d, "pnlAuto")->isHidden());
  EXPECT_FALSE(Named<QFrame>(d, "pnlManul")->isHidden());
  Named<QPushButton>(d, "BtnAdd")->click();
  EXPECT_EQ(Named<QListWidget>(d, "listDest")->count(), 1) << "nothing without a selection";
  // Rows follow the source order without EraseBeforeID: Read ID 0, Erase 1, Program 2, Blank 3,
  // Verify 4, Protect 5. The row numbers in this test rely on it.
  Named<QListWidget>(d, "listSource")->setCurrentRow(4);  // Verify
  Named<QPushButton>(d, "BtnAdd")->click();
  Named<QPushButton>(d, "BtnAdd")->click();
  Named<QListWidget>(d, "listSource")->setCurrentRow(0);  // Read ID, after Program
  Named<QPushButton>(d, "BtnAdd")->click();
  // Names are appended in the order they were added and are not sorted into the automatic order,
  // so Read ID may follow Verify. The leading Program came from the state's list.
  EXPECT_EQ(Items(Named<QListWidget>(d, "listDest")), (std::vector<std::string>{"Program", "Verify", "Verify", "Read ID"}));
  Named<QListWidget>(d, "listDest")->setCurrentRow(1);
  Named<QPushButton>(d, "BtnDelete")->click();
  // Deleting row 1 removes one Verify only; its twin moves up and stays in the composed list.
  EXPECT_EQ(d.ComposeManualList(), ListOf({opProgram, opVerify, opReadId}));

  // The 33rd name is refused.
  Named<QPushButton>(d, "BtnClear")->click();
  EXPECT_EQ(Named<QListWidget>(d, "listDest")->count(), 0);
  Named<QListWidget>(d, "listSource")->setCurrentRow(2);  // Program
  // Forty clicks are more than the list holds. Once it is full the button is disabled, and Qt
  // ignores click() on a disabled button.
  for (int i = 0; i < 40; ++i) Named<QPushButton>(d, "BtnAdd")->click();
  EXPECT_EQ(Named<QListWidget>(d, "listDest")->count(), kOperationListSize);
  EXPECT_FALSE(Named<QPushButton>(d, "BtnAdd")->isEnabled());
  // A double click on the source does not pass through the Add button, so the disabled button
  // cannot stop it and the limit has to hold on this way in as well.
  QTest::mouseDClick(Named<QListWidget>(d, "listSource")->viewport(), Qt::LeftButton, {},
                     Named<QListWidget>(d, "listSource")->visualItemRect(Named<QListWidget>(d, "listSource")->item(2)).center());
  EXPECT_EQ(Named<QListWidget>(d, "listDest")->count(), kOperationListSize);
  Named<QListWidget>(d, "listDest")->setCurrentRow(0);
  // Removing one name leaves room for exactly one, which the double click below fills again.
  Named<QPushButton>(d, "BtnDelete")->click();
  EXPECT_TRUE(Named<QPushButton>(d, "BtnAdd")->isEnabled());
  QTest::mouseDClick(Named<QListWidget>(d, "listSource")->viewport(), Qt::LeftButton, {},
                     Named<QListWidget>(d, "listSource")->visualItemRect(Named<QListWidget>(d, "listSource")->item(2)).center());
  EXPECT_EQ(Named<QListWidget>(d, "listDest")->count(), kOperationListSize) << "a double click adds";
  Named<QPushButton>(d, "BtnClear")->click();
  Named<QPushButton>(d, "BtnSet")->click();
  EXPECT_EQ(state.OperationList, ListOf({})) << "an empty manual list is an empty list";
}

// Opens the operation-list dialog from the program dialog's setup button and acts on it.
void WithSetup(TfrmProgram& program, const std::function<void(TfrmProgramSetup&)>& act) {
  int answered = 0;
  // The answer is armed before the click, because the click returns only after the dialog has
  // closed. The act passed in must therefore close it, by Set, Cancel, Escape or reject.
  auto answer = testing::ModalAnswer::For<TfrmProgramSetup>([&](TfrmProgramSetup& s) {
    ++answered;
    act(s);
  });
  testing::Named<QPushButton>(program, "BtnSetup")->click();
  EXPECT_EQ(answered, 1);
}

TEST(ProgramSetup, SetWritesTheListAndTheFirstLineCancelAndEscapeWriteNothing) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT89S52", 40);
  // This is a reference to the live record, so later comparisons see each change, while the copy
  // in defaults keeps the state from just after the chip was chosen.
  const tgFormOption& record = w.FormOptions()[foProgramSetup];
  ASSERT_GE(record.Find(ControlKind::CheckBox, "ckbBlankFir"), 0) << "the dialog's boxes are remembered";
  const OperationCodes chipDefault = w.State().OperationList;
  const tgFormOption defaults = record;
  const std::string defaultLine = "操作|Erase -> Read ID -> Program -> Verify -> Protect";

  ASSERT_TRUE(r.WithProgramDialog([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_EQ(FirstLine(d), defaultLine);
    // Cancel and Escape after changes leave list, line and record alone.
    WithSetup(d, [](TfrmProgramSetup& s) {
      Named<QCheckBox>(s, "ckbBlankFir")->setChecked(true);
      Named<QCheckBox>(s, "ckbManual")->setChecked(true);
      Named<QPushButton>(s, "BtnCancel")->click();
    });
    WithSetup(d, [](TfrmProgramSetup& s) {
      EXPECT_FALSE(Named<QCheckBox>(s, "ckbBlankFir")->isChecked()) << "restored from the record";
      // Only the box is changed before Escape; the next opening expects Protect ticked again,
      // which proves this change was dropped.
      Named<QCheckBox>(s, "ckbProtect")->setChecked(false);
      QTest::keyClick(&s, Qt::Key_Escape);
    });
    EXPECT_EQ(w.State().OperationList, chipDefault);
    EXPECT_EQ(record, defaults);
    EXPECT_EQ(FirstLine(d), defaultLine);

    WithSetup(d, [](TfrmProgramSetup& s) {
      EXPECT_TRUE(Named<QCheckBox>(s, "ckbEraseFir")->isChecked() && Named<QCheckBox>(s, "ckbID")->isChecked() && Named<QCheckBox>(s, "ckbVerifyAft")->isChecked() &&
                  Named<QCheckBox>(s, "ckbProtect")->isChecked() && !Named<QCheckBox>(s, "ckbBlankFir")->isChecked())
          << "the chip's defaults";
      Named<QCheckBox>(s, "ckbBlankFir")->setChecked(true);
      Named<QCheckBox>(s, "ckbProtect")->setChecked(false);
      testing::SaveShot(s, "program-setup-automatic");
      Named<QPushButton>(s, "BtnSet")->click();
    });
    // Blank takes its place between Read ID and Program, and Protect falls off the end, whatever
    // order the boxes were ticked in.
    EXPECT_EQ(w.State().OperationList, ListOf({opErase, opReadId, opBlank, opProgram, opVerify}));
    EXPECT_EQ(FirstLine(d), "操作|Erase -> Read ID -> Blank -> Program -> Verify");

    // The manual mode, kept for the next showing.
    WithSetup(d, [](TfrmProgramSetup& s) {
      Named<QCheckBox>(s, "ckbManual")->click();
      EXPECT_EQ(Items(Named<QListWidget>(s, "listDest")), (std::vector<std::string>{"Erase", "Read ID", "Blank", "Program", "Verify"}));
      // Row 2 is Blank in the five names just checked. Removing it and appending Protect gives the
      // chip's default order again, this time by hand.
      Named<QListWidget>(s, "listDest")->setCurrentRow(2);
      Named<QPushButton>(s, "BtnDelete")->click();
      Named<QListWidget>(s, "listSource")->setCurrentRow(Named<QListWidget>(s, "listSource")->count() - 1);  // Protect
      Named<QPushButton>(s, "BtnAdd")->click();
      testing::SaveShot(s, "program-setup-manual");
      Named<QPushButton>(s, "BtnSet")->click();
    });
    EXPECT_EQ(FirstLine(d), "操作|Erase -> Read ID -> Program -> Verify -> Protect");
    WithSetup(d, [](TfrmProgramSetup& s) {
      EXPECT_TRUE(Named<QCheckBox>(s, "ckbManual")->isChecked());
      EXPECT_FALSE(Named<QFrame>(s, "pnlManul")->isHidden()) << "the manual panel comes back with the box";
      EXPECT_TRUE(Named<QFrame>(s, "pnlAuto")->isHidden());
      s.reject();
    });
    ui.BtnCancel->click();
  }));
  // Find gives the index of the box in the record, which also indexes CheckState. The later reject
  // has not undone the manual mode stored by Set.
  EXPECT_EQ(record.CheckState[static_cast<std::size_t>(record.Find(ControlKind::CheckBox, "ckbManual"))], 1);

  // A new chip brings its defaults back.
  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  // Choosing the same chip again is enough for the reset. The list already matched the default by
  // hand, so the record below is the stronger check: its manual tick must be gone.
  EXPECT_EQ(w.State().OperationList, chipDefault);
  EXPECT_EQ(record, defaults);
}

TEST(ProgramSetup, TheAutomaticModeAsksForTheListFirst) {
  ProgramRig r;
  TfrmMain& w = r.Start("ATMEL", "AT24C02", 8);
  r.rig.prompt.answers = {PromptAnswer::Yes};  // the warning
  std::string caption;
  auto setup = testing::ModalAnswer::For<TfrmProgramSetup>([&](TfrmProgramSetup& s) {
    caption = s.windowTitle().toStdString();
    Named<QCheckBox>(s, "ckbVerifyAft")->setChecked(false);
    Named<QPushButton>(s, "BtnSet")->click();
  });
  // Both answers are armed before the menu call, since that one call opens the setup dialog and
  // then the program dialog.
  auto program = testing::ModalAnswer::For<TfrmProgram>([&](TfrmProgram& d) {
    const testing::ProgramControls ui(d);
    EXPECT_EQ(FirstLine(d), OperationListText(w.State().OperationList));
    ui.BtnCancel->click();  // leaves the automatic mode
    // The first Cancel only ends the automatic mode and leaves the dialog open, so a second one is
    // needed to close it.
    ui.BtnCancel->click();
  });
  w.menuAutoProgramClick();
  EXPECT_EQ(caption, Msg(S_SetOperationList));
  EXPECT_EQ(program->answered(), 1);
  const std::vector<std::uint32_t> codes = ListCodes(w.State().OperationList);
  // Counting codes keeps the check independent of the chip's other default operations, which this
  // test does not spell out.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), opVerify), 0) << "Verify was taken out";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), opProgram), 1);
}

}  // namespace
}  // namespace fb
