// Chip selection in the main window on the simulated programmer: what each chip family sets
// (pane, editor, buttons, filters, lists, notices), the chip-selection command with its browser,
// the NAND download on the R5, repeated selections and the remembered dialog states.

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <functional>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "fusebay/chiptools/ui/frm_select.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"
#include "fusebay/mainwindow/ui/frm_type.h"
#include "fusebay/mainwindow/ui/tests/family_catalog.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"

namespace fb {
namespace {

using testing::FamilyCatalog;
using testing::MainWindowRig;
using testing::ModalAnswer;

// Filters are compared as whole strings, so the order of the entries and their spacing count. Each
// entry is a description and its patterns joined by a bar, and the next entry follows after
// another bar.
const std::string kOpenGeneral =
    "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin|S-record File(*.s19,*.mot,*.srec)|*.s19;*.mot;*.srec|"
    "All Support File(*.hex,*.bin,*.otp,*.jed,*.s19)|*.hex;*.bin;*.otp;*.jed;*.s19|All Files(*.*)|*.*";
// Most rows below expect this as the save list. It is shorter than the open list because S-record
// and the catch-all entries are offered for opening only.
const std::string kHexBin = "Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin";
// A PLD's lists offer what its design can be saved as: a GAL's fuse map as JEDEC, a design kept in
// the buffer as POF, HEX or binary.
const std::string kPldFuses = "JED File(*.jed)|*.jed|All Files(*.*)|*.*";
const std::string kPldBuffer =
    "POF File(*.pof)|*.pof|Intel Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin|All Files(*.*)|*.*";

// Returns the visible buttons' names without their "Btn" prefix, each followed by a space, so an
// expected string ends in a space too. The order is that of the list here, not of the screen;
// positions are checked separately by the family test. BtnOneTouch and DownloadPins are not in the
// list and have to be checked by name.
std::string Buttons(TfrmMain& w) {
  std::string s;
  for (const char* name : {"BtnSelect", "BtnConfig", "BtnBlank", "BtnRead", "BtnProgram", "BtnVerify", "BtnErase",
                           "BtnTest", "BtnBatch", "BtnProtect", "BtnUnprotect"})
    if (QToolButton* b = testing::Named<QToolButton>(w, name); b->isVisible())
      s += b->objectName().mid(3).toStdString() + " ";
  return s;
}

// Copies the codes up to the end marker, so whatever the rest of the fixed list holds does not
// enter the comparison.
std::vector<std::uint32_t> Operations(const OperationCodes& list) {
  std::vector<std::uint32_t> codes;
  for (std::uint32_t c : list) {
    if (c == kOperationListEnd) break;
    codes.push_back(c);
  }
  return codes;
}

// Counts the recorded commands with 0x2E in byte 2 and anything but 0xFF in byte 4. The callers
// clear the traffic first, so that what the start of the window sent is not counted.
int AlgorithmDownloads(sim::Unit& unit) {
  int n = 0;
  for (const auto& c : unit.Commands())
    if (c[2] == 0x2E && c[4] != 0xFF) ++n;
  return n;
}

// A dialog with states of every kind, standing in for the operation dialogs still to come.
struct StatesDialog : QDialog {
  // Seven check boxes, one edit and one radio button: the counts in the hundred-selections test
  // rest on these numbers. The records find a control by its object name, so a renamed control is
  // a different entry to them. The struct has no Q_OBJECT, so a handler receives it as a QDialog
  // and casts it statically.
  explicit StatesDialog(QWidget* parent) : QDialog(parent) {
    // The name by which a test asks the main window whether a dialog is still among its children.
    setObjectName("dlgStates");
    for (const char* name : {"ckbSound", "ckbEraseFir", "ckbVerifyAft", "ckbID", "ckbProtect", "ckbUnProtect", "ckbINC"})
      (new QCheckBox(this))->setObjectName(name);
    (new QLineEdit("0000", this))->setObjectName("edBgnAdr");
    (new QRadioButton(this))->setObjectName("rdbAll");
  }
};

// Takes one window through all the rows in turn, so each row also shows that nothing of the
// previous chip's buttons, filters or lists stays behind. The catalogue object is declared before
// the rig and is therefore destroyed after the window.
TEST(ChipSelect, EachFamilySetsThePaneTheButtonsAndTheFilters) {
  FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // The expected button strings name Batch, which a model without batch would not show.
  ASSERT_TRUE(w.State().ModelFlags.CanBatch);
  // The distance between stacked buttons follows the button width: 54 for buttons wider than 100,
  // 48 otherwise.
  const int pitch = testing::Named<QToolButton>(w, "BtnSelect")->width() > 100 ? 54 : 48;

  struct Row {
    // A null size or button string, an empty operation list and a null function mean that the row
    // does not check that point. They do not mean that the chip has none.
    const char* maker;
    const char* chip;
    const char* size;     // lblSize
    const char* buttons;  // visible, in stacking order
    std::string open, save;
    // Compared with the window's list up to its end marker, in order. The batch list is compared
    // only when this is not empty.
    std::vector<std::uint32_t> operations;
    // Checks for this chip alone, run after the common ones while the chip is still selected.
    std::function<void(TfrmMain&)> more;
  } rows[] = {
      {"ATMEL", "AT27C010", "芯片容量: 128K Bytes ", "Select Blank Read Program Verify Batch ", kOpenGeneral, kHexBin,
       {opReadId, opProgram, opVerify}, nullptr},
      {"ATMEL", "AT89S52", "芯片容量: 8K Bytes ", "Select Config Blank Read Program Verify Erase Batch ", kOpenGeneral,
       kHexBin, {opErase, opReadId, opProgram, opVerify, opProtect},
       [](TfrmMain& w) {
         // The menu entry and the tool button go separate ways for this chip: the entry is hidden
         // while the button stays enabled.
         EXPECT_FALSE(w.MenuItem("menuAutoProgram")->isVisible());
         EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnOneTouch")->isEnabled()) << "offered by the chip";
       }},
      {"MICROCHIP", "PIC16F628A", "芯片容量: 2K Words +128 Bytes", "Select Config Blank Read Program Verify Erase Batch ",
       kOpenGeneral, kHexBin, {opReadId, opErase, opProgram, opVerify}, nullptr},
      // Its encoder words are edited in its configuration form.
      {"MICROCHIP", "HCS301", nullptr, "Select Config Blank Program Verify Batch ", kOpenGeneral, kHexBin, {opProgram, opVerify},
       [](TfrmMain& w) { EXPECT_TRUE(w.MenuItem("menuRead")->isVisible()); }},
      {"HITACHI", "HM62256", nullptr, nullptr, kOpenGeneral, kHexBin, {},
       [](TfrmMain& w) {
         // Test takes the place of Program on the tool bar and in the menu alike, and the
         // one-touch button is disabled.
         EXPECT_TRUE(testing::Named<QToolButton>(w, "BtnTest")->isVisible());
         EXPECT_FALSE(testing::Named<QToolButton>(w, "BtnProgram")->isVisible());
         EXPECT_TRUE(w.MenuItem("menuTest")->isVisible());
         EXPECT_FALSE(w.MenuItem("menuProgram")->isVisible());
         EXPECT_FALSE(testing::Named<QToolButton>(w, "BtnOneTouch")->isEnabled());
       }},
      {"NXP", "74HC00", nullptr, "Select Test ", kOpenGeneral, kHexBin, {}, nullptr},
      {"LATTICE", "GAL16V8D", "Fuse: 2194", "Select Blank Read Program Verify Batch ", kPldFuses, kPldFuses, {},
       [](TfrmMain& w) {
         // The fuse map has its own editor here, so the hex editor is hidden and the Edit menu
         // goes with it.
         EXPECT_TRUE(testing::Named<QWidget>(w, "BinEdit1")->isVisible());
         EXPECT_FALSE(testing::HexView(w).isVisible());
         EXPECT_FALSE(w.MenuHead("hmenuEdit")->menuAction()->isVisible());
         int fuses = 0;
         const std::vector<int>& rows = w.Display().PldFuseRows();
         // The list is flat and read in pairs, each pair standing for a block of its two numbers
         // multiplied: 64 followed by 32 would add 2048. The blocks must add up to the fuse count
         // shown in the size label. The bound i + 1 keeps an odd last entry from being read as a
         // pair.
         for (std::size_t i = 0; i + 1 < rows.size(); i += 2) fuses += rows[i] * rows[i + 1];
         EXPECT_EQ(fuses, 2194);
       }},
      {"ALTERA", "EPM570T100", "芯片容量: 256 Bytes", nullptr, kPldBuffer, kPldBuffer, {},
       [](TfrmMain& w) {
         EXPECT_TRUE(testing::HexView(w).isVisible()) << "this PLD shows in the hex editor";
         EXPECT_TRUE(w.MenuHead("hmenuEdit")->menuAction()->isVisible());
       }},
      {"HOLTEK", "HT48R05", nullptr, nullptr, "Holtek OTP File(*.otp)|*.otp|All Files(*.*)|*.*", kHexBin, {}, nullptr},
      {"RENESAS", "R5F21", nullptr, nullptr,
       "Intel Hex File(*.hex)|*.hex|S-record File(*.s19,*.mot,*.srec)|*.s19;*.mot;*.srec|"
       "All Support File(*.hex,*.otp,*.jed,*.s19)|*.hex;*.otp;*.jed;*.s19|All Files(*.*)|*.*",
       "Intel Hex File(*.hex)|*.hex", {}, nullptr},
      {"MOTOROLA", "MC68HC705", nullptr, nullptr, kOpenGeneral, kHexBin, {},
       [](TfrmMain& w) {
         EXPECT_EQ(w.State().PowerOnParameter.PowerOnLow, 0x3A);
         EXPECT_EQ(w.State().PowerOnParameter.PowerOnHigh, 0x7F);
       }},
      {"PHILIPS", "P89LPC932", nullptr, "Select Config Read Program Verify Erase Batch ", kOpenGeneral, kHexBin, {},
       [](TfrmMain& w) {
         // The menu follows the tool bar for this chip: Blank is missing from both and Config is
         // in both.
         EXPECT_FALSE(w.MenuItem("menuBlank")->isVisible());
         EXPECT_TRUE(w.MenuItem("menuConfig")->isVisible());
         testing::Pump();  // the tool bar shows its button when it lays itself out
         EXPECT_TRUE(testing::Named<QToolButton>(w, "DownloadPins")->isVisible());
       }},
      {"INFINEON", "XC866", nullptr, "Select Program Verify Erase Batch Protect Unprotect ", kOpenGeneral, kHexBin,
       {opReadId, opErase, opProgram, opVerify}, nullptr},
      {"SPECIAL", "NOREAD1", nullptr, "Select Program Batch ", kOpenGeneral, kHexBin, {},
       [](TfrmMain& w) {
         // Only the tool buttons disappear for this chip; the menu keeps its entries. A check of
         // the menu alone would therefore not notice the difference.
         for (const char* item : {"menuRead", "menuBlank", "menuVerify"})
           EXPECT_TRUE(w.MenuItem(item)->isVisible()) << item;
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip);
    // Emptied for each row, so the check for no prompts further down speaks of this selection
    // only.
    rig.prompt.asked.clear();
    // The result is 1 when the selection succeeded. An assertion is used because the remaining
    // checks, and the rows after this one, make no sense on the wrong chip.
    ASSERT_EQ(w.SelectChip(r.maker, r.chip), 1);
    EXPECT_EQ(w.pBasicInfo()->ChipName, r.chip);
    EXPECT_EQ(testing::Named<QLabel>(w, "lblDevice")->text().toStdString(), Msg(S_ChipName) + r.chip);
    if (r.size) {
      EXPECT_EQ(testing::Named<QLabel>(w, "lblSize")->text().toStdString(), r.size);
    }
    if (r.buttons) {
      EXPECT_EQ(Buttons(w), r.buttons);
    }
    EXPECT_EQ(w.FileDialogs().OpenDialogFilter, r.open);
    EXPECT_EQ(w.FileDialogs().SaveDialogFilter, r.save);
    if (!r.operations.empty()) {
      EXPECT_EQ(Operations(w.State().OperationList), r.operations);
      // A new chip's batch list starts equal to its operation list.
      EXPECT_EQ(w.State().BatchOperationList, w.State().OperationList);
    }
    // The stack starts under the select button, one pitch apart.
    int y = testing::Named<QToolButton>(w, "BtnSelect")->y() + pitch;
    for (const char* name : {"BtnConfig", "BtnBlank", "BtnRead", "BtnProgram", "BtnVerify", "BtnErase", "BtnTest",
                             "BtnBatch", "BtnProtect", "BtnUnprotect"}) {
      QToolButton* b = testing::Named<QToolButton>(w, name);
      // A hidden button takes no room, so y advances only past a shown one. With a pitch of 48 and
      // the select button at 0, XC866 has Program at 48 and Verify at 96, although Config, Blank
      // and Read come earlier in the list.
      if (b->isHidden()) continue;
      EXPECT_EQ(b->y(), y) << b->objectName().toStdString();
      y += pitch;
    }
    EXPECT_EQ(w.Links().LinkMark(), 'O') << "the programmer took the algorithm";
    EXPECT_TRUE(rig.prompt.asked.empty());
    if (r.more) r.more(w);
  }
}

TEST(ChipSelect, NoticesDefaultFilesAndResets) {
  FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();

  // The chip must sit two rows higher.
  rig.prompt.asked.clear();
  ASSERT_EQ(w.SelectChip("SPECIAL", "OFFSET2"), 1);
  // Asserted before the first prompt is read, since indexing an empty list is undefined.
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, "请将OFFSET2上移2格!          ");
  EXPECT_EQ(rig.prompt.asked[0].title, Msg(S_Hint));

  // Default data files land in their zone, binary and Intel HEX alike.
  std::uint8_t bytes[4] = {};
  ASSERT_EQ(w.SelectChip("SPECIAL", "WITHBIN"), 1);
  // Reads four bytes of zone 0 from address 0x10, so bytes[0] is address 0x10 and bytes[3] is
  // address 0x13. Checking both ends shows that the data is placed right and in order.
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 4, bytes));
  EXPECT_EQ(bytes[0], 0x10);
  EXPECT_EQ(bytes[3], 0x13);
  ASSERT_EQ(w.SelectChip("SPECIAL", "WITHHEX"), 1);
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x10, 4, bytes));
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[3], 0x44);
  // Reads a single byte at address 0, below the file's data, so only bytes[0] is replaced. It must
  // hold the fill and not something left by the chip before.
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x00, 1, bytes));
  EXPECT_EQ(bytes[0], 0xFF) << "the rest keeps the fill";

  // A selection ends any project and serial numbers, and every per-chip value.
  MainState& s = w.State();
  // Every value is first set away from its default, since a reset cannot be seen on a value that
  // is already clear. A new per-chip value needs a line here and one after the selection.
  s.ProjectState.ProjectOpen = true;
  s.ProjectState.ProjectPath = "/tmp/p.opj";
  s.ProjectState.ProtectMode = true;
  s.SnSettings.Exist = true;
  s.SnSettings.UserDllName = "sn.so";
  s.LastBufferStart[2] = 7;
  s.LastFileStart[0] = 9;
  s.Folders.LastDataFile = "a.hex";
  testing::HexView(w).SetReadOnly(true);
  w.MenuItem("menuReLoad")->setEnabled(true);
  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  EXPECT_FALSE(s.ProjectState.ProjectOpen);
  EXPECT_TRUE(s.ProjectState.ProjectPath.empty());
  EXPECT_FALSE(s.ProjectState.ProtectMode);
  EXPECT_FALSE(s.SnSettings.Exist);
  EXPECT_TRUE(s.SnSettings.UserDllName.empty());
  // The right side is four zeros, so the whole array is checked and not just the entry set above.
  EXPECT_EQ(s.LastBufferStart, (std::array<std::uint32_t, 4>{}));
  EXPECT_EQ(s.LastFileStart, (std::array<std::uint32_t, 4>{}));
  EXPECT_TRUE(s.Folders.LastDataFile.empty());
  EXPECT_FALSE(testing::HexView(w).GetReadOnly());
  EXPECT_FALSE(w.MenuItem("menuReLoad")->isEnabled());
  EXPECT_FALSE(w.MenuItem("menuProjectOption")->isEnabled());
  EXPECT_EQ(testing::Named<QLabel>(w, "lblFile")->text().toStdString(), Msg(S_OpenFile) + "无.");

  // The connector chip's pin-out comes with the command and with its tool button.
  int shown = 0;
  std::vector<std::string> labels;
  // Builds a handler that reads the pin-out window and closes it by its button. The result has to
  // be held while the window is opened, because the click that opens it does not return until the
  // window is closed.
  auto pins = [&] {
    return ModalAnswer::For<TfmTinyInterface>([&](TfmTinyInterface& d) {
      ++shown;
      labels.clear();
      // The labels are numbered from 1 and the vector from 0, so labels[0] is Label1 and
      // labels[10] is Label11, the adapter's name.
      for (int i = 1; i <= 11; ++i) labels.push_back(testing::Named<QLabel>(d, ("Label" + std::to_string(i)).c_str())->text().toStdString());
      testing::Named<QPushButton>(d, "Button1")->click();
    });
  };
  ASSERT_EQ(w.SelectChip("SPECIAL", "ICP24"), 1);
  testing::Pump();
  EXPECT_TRUE(testing::Named<QToolButton>(w, "DownloadPins")->isVisible());
  EXPECT_EQ(shown, 0) << "a plain selection shows no window";
  {
    auto answer = pins();
    // The handler lives for this block only, so it cannot answer a window that a later selection
    // might show.
    testing::Named<QToolButton>(w, "DownloadPins")->click();
  }
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[0], "VCC");
  EXPECT_EQ(labels[2], "GND");
  EXPECT_EQ(labels[4], "SDK");
  EXPECT_EQ(labels[6], "SDA");
  EXPECT_EQ(labels[10], "IDC10_ICP24");
  // A chip without a connector must take the button away again.
  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  testing::Pump();
  EXPECT_FALSE(testing::Named<QToolButton>(w, "DownloadPins")->isVisible());
}

TEST(ChipSelect, CommandBrowsesFiltersAndHandsTheChoiceOver) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  ASSERT_TRUE(testing::Named<QToolButton>(w, "BtnSelect")->isEnabled());
  // The chip the window starts with. The browser has to open on it, which the check of the opened
  // text relies on.
  ASSERT_EQ(w.pBasicInfo()->ChipName, "AT27C010");

  std::string opened;
  auto answer = ModalAnswer::For<TfrmSelect>([&](TfrmSelect& d) {
    // Read before anything is clicked, since the filter and the search change what the browser has
    // selected.
    opened = d.Maker() + "/" + d.Device() + "/" + d.Type();
    testing::Named<QRadioButton>(d, "rbMCU")->click();
    // Together with the MCU filter this leaves a single maker in the tree. No row is picked by the
    // test, so OK has to take the chip the browser settled on by itself.
    testing::Named<QLineEdit>(d, "edtFind")->setText("628");
    EXPECT_EQ(testing::Named<QTreeWidget>(d, "TreeView")->topLevelItemCount(), 1);
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  w.MenuItem("menuSelect")->trigger();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_EQ(opened, "ATMEL/AT27C010/EPROM");
  EXPECT_EQ(w.pBasicInfo()->ChipName, "PIC16F628A");
  EXPECT_EQ(w.State().ChipRequest.ChipName, "PIC16F628A");
  EXPECT_EQ(w.State().ChipRequest.Manufactory, "MICROCHIP");
  // The browser's own states outlive the selection's reset and come back at the next opening.
  const tgFormOption& select = w.FormOptions()[foSelect];
  // Find gives a negative number for an unknown name, which the cast to size_t would turn into a
  // huge index, so this is asserted before it is used.
  ASSERT_GE(select.Find(ControlKind::Edit, "edtFind"), 0);
  EXPECT_EQ(select.EditText[static_cast<std::size_t>(select.Find(ControlKind::Edit, "edtFind"))], "628");
  EXPECT_EQ(select.RadioState[static_cast<std::size_t>(select.Find(ControlKind::RadioButton, "rbMCU"))], 1);

  std::string search;
  bool mcu = false;
  answer = ModalAnswer::For<TfrmSelect>([&](TfrmSelect& d) {
    search = testing::Named<QLineEdit>(d, "edtFind")->text().toStdString();
    mcu = testing::Named<QRadioButton>(d, "rbMCU")->isChecked();
    testing::Named<QLineEdit>(d, "edtFind")->setText("zzz");
    testing::Named<QPushButton>(d, "btn2")->click();
  });
  // The first opening went through the menu and this one goes through the tool button, so both
  // ways to the command are covered.
  testing::Named<QToolButton>(w, "BtnSelect")->click();
  EXPECT_EQ(answer->answered(), 1);
  EXPECT_EQ(search, "628");
  EXPECT_TRUE(mcu);
  EXPECT_EQ(w.pBasicInfo()->ChipName, "PIC16F628A") << "Cancel leaves the chip";
  // This record differs from those of dialogs run through Dialogs().Run, which save their states
  // even when they are rejected.
  EXPECT_EQ(select.EditText[static_cast<std::size_t>(select.Find(ControlKind::Edit, "edtFind"))], "628")
      << "the browser keeps what was chosen with, not what was cancelled";

  // A protected project refuses the command.
  w.State().ProjectState.ProtectMode = true;
  rig.prompt.asked.clear();
  // Has to exist before the command runs in order to see a window open during it. The refusal goes
  // through the prompt, so the expected number of windows is zero.
  testing::ModalWatch watch;
  w.BtnSelectClick();
  EXPECT_EQ(watch.seen(), 0);
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, Msg(S_ProjectReadonly));
}

TEST(ChipSelect, CommandShowsTheChipsNoticesAndEndsWithoutACatalogue) {
  FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  auto choose = [&](const char* search) {
    // The search text is captured by value because the handler runs after this lambda has
    // returned, when its parameter is gone.
    return ModalAnswer::For<TfrmSelect>([search](TfrmSelect& d) {
      testing::Named<QRadioButton>(d, "rbAll")->click();
      testing::Named<QLineEdit>(d, "edtFind")->setText(search);
      testing::Named<QPushButton>(d, "BtnOK")->click();
    });
  };

  std::string adapter;
  // Set up before the command, because the pin-out window comes up inside it, after the browser
  // has closed. This handler and the browser's wait side by side, each for its own window type.
  auto pins = ModalAnswer::For<TfmTinyInterface>([&](TfmTinyInterface& d) {
    adapter = testing::Named<QLabel>(d, "Label11")->text().toStdString();
    testing::Named<QPushButton>(d, "Button1")->click();
  });
  auto answer = choose("ICP24");
  w.BtnSelectClick();
  EXPECT_EQ(w.pBasicInfo()->ChipName, "ICP24");
  EXPECT_EQ(pins->answered(), 1);
  EXPECT_EQ(adapter, "IDC10_ICP24");

  rig.prompt.asked.clear();
  answer = choose("K9F1G");
  w.BtnSelectClick();
  EXPECT_EQ(w.pBasicInfo()->ChipName, "K9F1G08U0D");
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, Msg(S_NANDFLASH_INFO1) + "\n\r" + Msg(S_NANDFLASH_INFO2));

  // The catalogue goes away while the browser is open: the program ends.
  answer = ModalAnswer::For<TfrmSelect>([&](TfrmSelect& d) {
    // Removed after the browser has opened and before OK, so the browser still has its list but
    // the selection that follows finds no catalogue.
    std::filesystem::remove(catalog.Root() / "Lib" / "B3K" / "index.dvx");
    testing::Named<QPushButton>(d, "BtnOK")->click();
  });
  rig.prompt.asked.clear();
  w.BtnSelectClick();
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, Msg(S_LIB_NotExist));
  // Lets pending events run, so that a close which was only posted has taken effect before the
  // window is asked.
  testing::Pump();
  EXPECT_TRUE(w.Closed());
}

TEST(ChipSelect, NandOnTheR5IsSelectedOnceAndDownloadedOnce) {
  MainWindowRig rig({sim::UnitConfig::Named("Briskcut R5 CV")});
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.pBasicComm()->ModelCode(), kModelR5);
  int rebuilds = 0;
  // The window creates this dialog when a selection rebuilds the remembered states, so the number
  // of calls tells how often a selection reset them. A selection nested inside the NAND one would
  // make it 2.
  w.Dialogs().Register({{foProgram}, [&](QWidget* parent) {
                            ++rebuilds;
                            return std::make_unique<StatesDialog>(parent);
                          }});
  // Drops what the start of the window sent, so that only this selection's download is counted.
  rig.unit().ClearTraffic();
  ASSERT_EQ(w.SelectChip("SAMSUNG", "K9F1G08U0D"), 1);
  EXPECT_EQ(rebuilds, 1) << "one selection, none inside it";
  EXPECT_EQ(AlgorithmDownloads(rig.unit()), 1);
  EXPECT_TRUE(rig.unit().State().algorithmPresent);
  EXPECT_EQ(w.Links().LinkMark(), 'O');
  EXPECT_FALSE(w.Selection().Selecting());
  EXPECT_EQ(w.pBasicInfo()->ChipName, "K9F1G08U0D");
  EXPECT_TRUE(w.MenuItem("menuSetNandBuff")->isVisible());
  const auto& append = testing::HexView(w).Buffer().GetTitle_Append(0);
  ASSERT_FALSE(append.empty());
  // rfind with position 0 looks at the beginning only, so this asks whether the title starts with
  // the text; what follows it is left open.
  EXPECT_EQ(append[0].rfind(Msg(S_REAL_CHIPSIZE) + "128M Bytes. ", 0), 0u);

  // A selection of another chip asked for inside a running one is refused.
  int inner = -2;
  w.Dialogs().Register({{foErase}, [&](QWidget* parent) {
                            // The factory runs in the middle of the outer selection, which makes
                            // it a place to ask for another one. SelectChip gives 0 or 1, so -2
                            // can only mean that it was not tried yet, and it limits the attempt
                            // to one.
                            if (inner == -2) inner = w.SelectChip("ATMEL", "AT24C02");
                            return std::make_unique<StatesDialog>(parent);
                          }});
  ASSERT_EQ(w.SelectChip("ATMEL", "AT27C010"), 1);
  // The inner request gets 0 and the outer selection still runs to its end with its own chip.
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
}

TEST(ChipSelect, NandAlgorithmReloadedDuringAnOperationKeepsTheBuffer) {
  MainWindowRig rig({sim::UnitConfig::Named("Briskcut R5 CV")});
  TfrmMain& w = rig.Start();
  ASSERT_EQ(w.SelectChip("SAMSUNG", "K9F1G08U0D"), 1);
  const std::uint8_t data[4] = {0x12, 0x34, 0x56, 0x78};
  // Recognisable bytes that a repeated selection would replace, so finding them again shows that
  // only the algorithm was sent.
  ASSERT_TRUE(testing::HexView(w).SetData(0, 0x100, 4, data, clDefault, false));

  // The programmer lost the algorithm: the link sends it again, the buffer stays as it is.
  rig.unit().UpdateState([](sim::UnitState& s) { s.algorithmPresent = false; });
  rig.unit().ClearTraffic();
  EXPECT_EQ(w.pBasicComm()->EnsureAlgorithm(), ec::Ok);
  EXPECT_EQ(AlgorithmDownloads(rig.unit()), 1);
  EXPECT_TRUE(rig.unit().State().algorithmPresent);
  std::uint8_t back[4] = {};
  ASSERT_TRUE(testing::HexView(w).GetData(0, 0x100, 4, back));
  EXPECT_EQ(0, std::memcmp(back, data, 4));
  EXPECT_FALSE(w.Selection().Selecting());

  // A download that fails is reported, not passed over.
  rig.unit().UpdateState([](sim::UnitState& s) { s.algorithmPresent = false; });
  // With the algorithm lost and the programmer unplugged the download cannot work, and the error
  // has to come back to the caller.
  rig.unit().Unplug();
  EXPECT_NE(w.pBasicComm()->LoadAlgorithm(true, true, true, std::string()), ec::Ok);
}

// The counts are the same after each of the hundred selections. Records that were appended to
// instead of rebuilt would show it at once: 14 check boxes after the second selection in place of
// 7.
TEST(ChipSelect, HundredSelectionsKeepEveryRecordBoundedAndRight) {
  FamilyCatalog catalog;
  ASSERT_TRUE(catalog.ok) << catalog.error;
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  // Dialogs for records that hold some kinds of control only, and for the LPC900 read record, which
  // a chip selection leaves as it is.
  for (FormOptionIndex index : {foProgram, foProgramSetup, foRead900, foSetting, foProgramGuide})
    w.Dialogs().Register({{index}, [](QWidget* parent) { return std::make_unique<StatesDialog>(parent); }});
  w.Dialogs().Register({{foRead, foBlank, foVerify}, [](QWidget* parent) { return std::make_unique<StatesDialog>(parent); }});
  // Emptied so that the first selection below records it again from StatesDialog. Later ones find
  // it filled and leave it, which is why a tick stored in the first round must still be there in
  // the last.
  w.Dialogs().Records()[foRead900].Clear();  // recorded once, at the start, from the real dialog

  // Taken in turn, 25 rounds of four. The last index is 99, and 99 % 4 is 3, so the run ends on
  // the fourth chip; the checks of the defaults after the loop depend on that order.
  const std::pair<const char*, const char*> chips[] = {
      {"ATMEL", "AT89S52"}, {"INFINEON", "XC866"}, {"LATTICE", "GAL16V8D"}, {"ATMEL", "AT27C010"}};
  for (int i = 0; i < 100; ++i) {
    const auto [maker, chip] = chips[i % 4];
    ASSERT_EQ(w.SelectChip(maker, chip), 1) << i;
    // What the user ticks in the LPC900 read dialog outlives the chip.
    if (i == 0) w.Dialogs().Records()[foRead900].Store(ControlKind::CheckBox, "ckbINC", 1);
    const tgFormOption& read900 = w.FormOptions()[foRead900];
    EXPECT_EQ(read900.CheckState[static_cast<std::size_t>(read900.Find(ControlKind::CheckBox, "ckbINC"))], 1);
    const FormOptionSet& f = w.FormOptions();
    for (FormOptionIndex index : {foProgram, foProgramSetup, foRead, foBlank, foVerify, foProgramGuide}) {
      EXPECT_EQ(f[index].Count(ControlKind::CheckBox), 7) << index;
      // Every dialog registered here has an edit, but a record keeps it only if edits are among
      // the kinds recorded for its index. The expected count is therefore 1 or 0.
      EXPECT_EQ(f[index].Count(ControlKind::Edit), KindsRecorded(index).edit ? 1 : 0) << index;
    }
    EXPECT_EQ(f[foRead900].Count(ControlKind::CheckBox), 7);
    EXPECT_EQ(f[foRead900].Count(ControlKind::Edit), 0);
    EXPECT_EQ(f[foSetting].Count(ControlKind::RadioButton), 1);
    EXPECT_EQ(f[foProgramGuide].Count(ControlKind::RadioButton), 1);
    // This record comes from the real browser, so its counts are those of the browser's controls
    // and change when controls are added there.
    EXPECT_EQ(f[foSelect].Count(ControlKind::RadioButton), 6);
    EXPECT_EQ(f[foSelect].Count(ControlKind::Edit), 1);
    EXPECT_EQ(f[foErase].Count(ControlKind::CheckBox), 0) << "no such dialog yet";
    // Stops at the first bad round, since the rounds after it would repeat the same failure.
    if (HasFailure()) break;
  }
  // The last chip's defaults: the EPROM can neither erase nor read its ID here, and has no
  // protect opcode.
  const tgFormOption& setup = w.FormOptions()[foProgramSetup];
  // Looks a box up by name in the setup record. The name has to be one that StatesDialog creates,
  // because the result of Find is not checked here.
  auto state = [&](const char* box) { return setup.CheckState[static_cast<std::size_t>(setup.Find(ControlKind::CheckBox, box))]; };
  EXPECT_EQ(state("ckbVerifyAft"), 1);
  EXPECT_EQ(state("ckbSound"), 0);
  EXPECT_EQ(state("ckbEraseFir"), 0);
  const tgFormOption& program = w.FormOptions()[foProgram];
  // The same box name has a default per record: ckbSound is off in the setup record above and on
  // in this one.
  EXPECT_EQ(program.CheckState[static_cast<std::size_t>(program.Find(ControlKind::CheckBox, "ckbSound"))], 1);
  EXPECT_EQ(w.State().Settings.CheckSumZones, (std::array<int, 4>{'I', 'I', 'I', 'I'}));
  EXPECT_EQ(w.FormOptions()[foLoadOption].EditText[0], "00000000");
  // An index of -1 means that no entry of the combo box is chosen.
  EXPECT_EQ(w.FormOptions()[foFillData].ComboIndex[0], -1);
}

TEST(ChipSelect, RememberedStatesSurviveCancelAndGoBackToDefaultsWithANewChip) {
  MainWindowRig rig;
  TfrmMain& w = rig.Start();
  w.Dialogs().Register({{foProgram}, [](QWidget* parent) { return std::make_unique<StatesDialog>(parent); }});
  ASSERT_EQ(w.SelectChip("ATMEL", "AT89S52"), 1);
  const tgFormOption& program = w.FormOptions()[foProgram];
  // The positions are looked up once and still used after the last selection has rebuilt the
  // record. That works because the same dialog is recorded again with its controls in the same
  // order.
  const auto sound = static_cast<std::size_t>(program.Find(ControlKind::CheckBox, "ckbSound"));
  const auto start = static_cast<std::size_t>(program.Find(ControlKind::Edit, "edBgnAdr"));
  // The default has to be on, so that a box found off later can only come from the saved state.
  ASSERT_EQ(program.CheckState[sound], 1);

  // Runs the dialog once with the given action and returns how it closed and whether it came up
  // with the saved state.
  auto command = [&](std::function<void(StatesDialog&)> act) {
    RememberedDialogs::Command c;
    c.record = foProgram;
    c.create = [](QWidget* parent) { return std::make_unique<StatesDialog>(parent); };
    bool restored = false;
    // Called when the saved states are already in the controls and before the user acts, so the
    // box shows what was restored. It is ticked when newly built by a default, so unticked counts
    // as restored.
    c.prepare = [&](QDialog& d) { restored = !d.findChild<QCheckBox*>("ckbSound")->isChecked(); };
    auto answer = ModalAnswer::For<QDialog>([act](QDialog& d) { act(static_cast<StatesDialog&>(d)); });
    const int result = w.Dialogs().Run(c);
    EXPECT_EQ(answer->answered(), 1);
    return std::make_pair(result, restored);
  };
  auto [result, unused] = command([](StatesDialog& d) {
    d.findChild<QCheckBox*>("ckbSound")->setChecked(false);
    d.findChild<QLineEdit*>("edBgnAdr")->setText("1234");
    d.reject();
  });
  (void)unused;
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(program.CheckState[sound], 0) << "saved however it closed";
  EXPECT_EQ(program.EditText[start], "1234");
  auto [again, restored] = command([](StatesDialog& d) { d.accept(); });
  EXPECT_EQ(again, QDialog::Accepted);
  EXPECT_TRUE(restored) << "the next opening shows the box as it was left";

  // An exception on the way deletes the dialog and is shown; the states stay.
  RememberedDialogs::Command failing;
  failing.record = foProgram;
  failing.create = [](QWidget* parent) { return std::make_unique<StatesDialog>(parent); };
  // Thrown before the dialog is shown, so no handler has to answer it.
  failing.prepare = [](QDialog&) { throw std::runtime_error("no such zone"); };
  rig.prompt.asked.clear();
  // An exception ends as 0, the same number as QDialog::Rejected, so a caller cannot tell the two
  // apart by the result.
  EXPECT_EQ(w.Dialogs().Run(failing), 0);
  ASSERT_EQ(rig.prompt.asked.size(), 1u);
  EXPECT_EQ(rig.prompt.asked[0].text, "no such zone");
  EXPECT_EQ(program.EditText[start], "1234");
  // The dialog was created as a child of the window, so finding none of that name shows that it
  // was deleted on the way out.
  EXPECT_EQ(w.findChild<QDialog*>("dlgStates"), nullptr);

  ASSERT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1);
  EXPECT_EQ(program.CheckState[sound], 1) << "a new chip brings the defaults back";
  EXPECT_EQ(program.EditText[start], "0000");
}

TEST(ChipSelect, CommandRebuildsTheDeviceMenuOnlyWhileNoProgrammerIsOpen) {
  MainWindowRig rig;
  rig.unit().Unplug();
  // Set up before the start, because without a programmer the start itself asks for the model and
  // waits for the answer.
  auto type = ModalAnswer::For<TfrmType>([](TfrmType& d) { testing::Named<QPushButton>(d, "BtnOK")->click(); });
  TfrmMain& w = rig.Start();
  ASSERT_LT(w.pBasicComm()->OpenedDevice(), 0);
  QMenu* device = w.MenuHead("hmenuDevice");
  // Two entries are there whatever is attached. Each programmer adds one in front of them, so one
  // attached programmer makes three.
  ASSERT_EQ(device->actions().size(), 2) << "nothing attached at the start";
  auto choose = [](const char* search) {
    return ModalAnswer::For<TfrmSelect>([search](TfrmSelect& d) {
      testing::Named<QRadioButton>(d, "rbAll")->click();
      testing::Named<QLineEdit>(d, "edtFind")->setText(search);
      testing::Named<QPushButton>(d, "BtnOK")->click();
    });
  };

  // Plugged in since: the command lists it before it selects (and so opens it).
  rig.unit().Replug();
  auto answer = choose("AT24C02");
  w.BtnSelectClick();
  ASSERT_EQ(answer->answered(), 1);
  ASSERT_EQ(device->actions().size(), 3);
  EXPECT_EQ(device->actions()[0]->text(), QString::fromStdString(Msg(S_Device)) + "0");
  EXPECT_EQ(w.pBasicComm()->OpenedDevice(), 0);

  // With the programmer open the menu is left as it is.
  w.Frame().ClearDeviceMenu();
  answer = choose("AT27C010");
  w.BtnSelectClick();
  ASSERT_EQ(answer->answered(), 1);
  EXPECT_EQ(w.pBasicInfo()->ChipName, "AT27C010");
  EXPECT_EQ(device->actions().size(), 2);
}

TEST(ChipSelect, ModelsThatDoNotTakeTheAlgorithmAtSelection) {
  {
    MainWindowRig rig({sim::UnitConfig::Named("Briskcut V6600")});
    TfrmMain& w = rig.Start();
    ASSERT_EQ(w.pBasicComm()->ModelCode(), kModelV6600);
    // The start opens the programmer too, so the count is taken here and compared, instead of
    // being expected as zero.
    const int opens = rig.link->calls["OpenDevice"];
    rig.unit().ClearTraffic();
    EXPECT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1) << "the chip loaded";
    EXPECT_EQ(rig.link->calls["OpenDevice"], opens);
    EXPECT_EQ(AlgorithmDownloads(rig.unit()), 0);
  }
  {
    MainWindowRig rig({sim::UnitConfig::Named("Tinyvar")});
    TfrmMain& w = rig.Start();
    ASSERT_EQ(w.pBasicComm()->ModelCode(), kModelTinyvar);
    EXPECT_FALSE(w.MenuItem("menuTTLCMOS")->isVisible());
    EXPECT_FALSE(w.MenuItem("menuDetectEPROM")->isVisible());
    EXPECT_EQ(w.Links().LinkMark(), 'O');
    EXPECT_FALSE(testing::Named<QToolButton>(w, "BtnBatch")->isVisible()) << "no batch on this model";
  }
  {
    // No programmer: the link light stays red and the selection says so.
    MainWindowRig rig;
    rig.unit().Unplug();
    auto answer = ModalAnswer::For<TfrmType>([](TfrmType& d) { testing::Named<QPushButton>(d, "BtnOK")->click(); });
    TfrmMain& w = rig.Start();
    EXPECT_EQ(w.Links().LinkMark(), 'E');
    // The result is 0 because the programmer could not take the algorithm, yet the chip itself has
    // become the current one. A caller must not read 0 as the old chip still being selected.
    EXPECT_EQ(w.SelectChip("ATMEL", "AT24C02"), 0);
    EXPECT_EQ(w.pBasicInfo()->ChipName, "AT24C02");
    w.State().ProjectState.OpeningProject = true;
    EXPECT_EQ(w.SelectChip("ATMEL", "AT24C02"), 1) << "a project open only asks whether the chip loaded";
  }
}

}  // namespace
}  // namespace fb
