// The chip-catalogue browser on the default catalogue of the program folder: opening on the
// current chip, the type filter, the name search, the tree, the choice and the way out.

#include "fusebay/chiptools/ui/frm_select.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"

namespace fb {
namespace {

using testing::Named;

// Opens the chip browser on the default catalogue and compares the whole tree and chip list as
// flat strings, so one missing or extra entry fails a test. A browser is given its current chip,
// then shown, and the showing is what sets the type filter, builds the tree and fills the list;
// changes to folders or search text made before Open therefore take part in it. From there the
// type buttons and the search rebuild the tree, a tree node fills the list, and a chosen row
// becomes Maker and Device on acceptance. The expected strings follow the catalogue, so a chip
// added there changes them.
std::string Tree(const TfrmSelect& d) {
  std::string out;
  const QTreeWidget* tree = Named<QTreeWidget>(d, "TreeView");
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* m = tree->topLevelItem(i);
    out += m->text(0).toStdString() + "{";
    for (int k = 0; k < m->childCount(); ++k) out += m->child(k)->text(0).toStdString() + ",";
    out += "} ";
  }
  return out;
}

// Ends each row with a bar, so the empty last row shows as a second bar: one chip gives
// "W25Q64JV||" and a list without chips gives "|".
std::string List(const TfrmSelect& d) {
  std::string out;
  for (int row = 0; row < d.RowCount(); ++row) out += d.CellText(row) + "|";
  return out;
}

// The folders come before the dialog because it is built on them and must be destroyed first.
struct Browser {
  FoldersGroup folders;
  TfrmSelect d{folders};

  // The folders are filled after the dialog exists, so nothing may be read from the catalogue
  // before the showing. Tests rely on this to swap the library folder or the model between here
  // and Open.
  Browser(const char* maker, const char* chip, const char* type) {
    folders.ModelName = "Briskcut 3300U";
    folders.LibFolder = "Lib\\B3K\\";
    d.SetCurrentChip(maker, chip, type);
  }
  void Open() {
    d.show();
    // Lets the events of the showing be handled before the first check.
    QCoreApplication::processEvents();
  }
};

// The filter stays at all types until the dialog is shown, then follows the type of the current
// chip.
TEST(FrmSelect, OpensOnTheCurrentChipWithItsTypeFilter) {
  Browser b("ATMEL", "AT89S52@PLCC44", "MCU");
  EXPECT_EQ(b.d.TypeMask(), kTypeAll) << "as created";
  b.Open();
  EXPECT_EQ(b.d.TypeMask(), kTypeMcu);
  EXPECT_TRUE(Named<QRadioButton>(b.d, "rbMCU")->isChecked());
  // Chips of the type "Other" pass every filter in the tree.
  EXPECT_EQ(Tree(b.d),
            "ATMEL{89Sxx,} FUSEBAY{FB8Cxx,} INFINEON{XC800,} MAXIM{DS24xx,} MICROCHIP{HCSxxx,PIC16Fxxx,} NXP{89LV5x,89V5xX2,LPC21xx,LPC900,} ");
  ASSERT_NE(b.d.SelectedNode(), nullptr);
  EXPECT_EQ(b.d.SelectedNode()->text(0), "89Sxx");
  EXPECT_EQ(List(b.d), "AT89S52|AT89S52@PLCC44||") << "the series of the current chip, ending empty";
  // The second row, counted from 0: the variant with its package suffix is selected, not the plain
  // AT89S52 above it.
  EXPECT_EQ(b.d.SelectedRow(), 1);
  // The search field should have the focus, but a platform that does not activate the window
  // cannot give it, so that case is let through.
  EXPECT_TRUE(Named<QLineEdit>(b.d, "edtFind")->hasFocus() || !b.d.isActiveWindow());
  EXPECT_FALSE(Named<QLabel>(b.d, "Image1")->isVisible());

  Named<QPushButton>(b.d, "BtnOK")->click();
  EXPECT_EQ(b.d.result(), QDialog::Accepted);
  EXPECT_EQ(b.d.Maker(), "ATMEL");
  EXPECT_EQ(b.d.Device(), "AT89S52@PLCC44");
}

// Works through the filters on one open dialog, so each check starts from the state the last one
// left. The order of the steps is part of the test.
TEST(FrmSelect, FiltersByTypeAndName) {
  Browser b("WINBOND", "W25Q64JV", "FLASH Memory");
  b.Open();
  EXPECT_EQ(b.d.TypeMask(), kTypeAll) << "this spelling leaves the filter";
  EXPECT_TRUE(Named<QRadioButton>(b.d, "rbAll")->isChecked());
  EXPECT_EQ(Tree(b.d),
            "ALTERA{CPLD,} AMIC{25Lxx,} ATMEL{24Cxx,27Cxxx,89Sxx,} FUSEBAY{FB8Cxx,} HITACHI{62xxx,} INFINEON{XC800,} LATTICE{GAL,} "
            "MAXIM{DS24xx,DS28Exx,} "
            "MICROCHIP{HCSxxx,PIC16Fxxx,} MXIC{25Lxx,} NXP{74HCxx,89LV5x,89V5xX2,LPC21xx,LPC900,} SAMSUNG{K9Fxxxx,} WINBOND{25Qxx,} ");
  EXPECT_EQ(List(b.d), "W25Q64JV||");

  Named<QRadioButton>(b.d, "rbEEPROM")->click();
  EXPECT_EQ(b.d.TypeMask(), kTypeParallel);
  EXPECT_EQ(Tree(b.d), "AMIC{25Lxx,} ATMEL{27Cxxx,} MAXIM{DS24xx,DS28Exx,} MICROCHIP{HCSxxx,} MXIC{25Lxx,} SAMSUNG{K9Fxxxx,} "
                       "WINBOND{25Qxx,} ");
  // The current chip's series is no longer what the list shows: a new filter goes to the first
  // maker left in the tree, here AMIC.
  EXPECT_EQ(List(b.d), "A25L016||") << "the first maker's chips of the type";
  EXPECT_EQ(b.d.SelectedRow(), 0);

  // The blanks around 25 are ignored; taken literally they would match nothing.
  Named<QLineEdit>(b.d, "edtFind")->setText(" 25 ");
  EXPECT_EQ(Tree(b.d), "AMIC{25Lxx,} MXIC{25Lxx,} WINBOND{25Qxx,} ");
  EXPECT_EQ(List(b.d), "A25L016||");
  // The search looks at chip names alone: the maker MAXIM and the series 27Cxxx both pass the type
  // filter and contain an x, yet neither is found.
  Named<QLineEdit>(b.d, "edtFind")->setText("x");
  EXPECT_EQ(Tree(b.d), "MXIC{25Lxx,} ");
  Named<QLineEdit>(b.d, "edtFind")->setText("nothing like it");
  EXPECT_EQ(Tree(b.d), "");
  EXPECT_EQ(List(b.d), "|");
  Named<QPushButton>(b.d, "BtnOK")->click();
  // With just the empty row in the list, OK has no chip to take and must not accept.
  EXPECT_FALSE(b.d.result() == QDialog::Accepted) << "nothing to choose";

  // Emptied before the type changes, since the search and the type filter apply together.
  Named<QLineEdit>(b.d, "edtFind")->clear();
  Named<QRadioButton>(b.d, "rbSRAM")->click();
  EXPECT_EQ(Tree(b.d), "HITACHI{62xxx,} MAXIM{DS24xx,} MICROCHIP{HCSxxx,} ");
  Named<QRadioButton>(b.d, "rbAll")->click();
  // A series node lists its series, a maker node its chips.
  QTreeWidgetItem* atmel = Named<QTreeWidget>(b.d, "TreeView")->topLevelItem(2);
  // ATMEL is node 2, after ALTERA and AMIC, and its third series is 89Sxx. Making it current in
  // code is not a click, so the click handler is called by hand.
  Named<QTreeWidget>(b.d, "TreeView")->setCurrentItem(atmel->child(2));
  b.d.TreeViewClick();
  EXPECT_EQ(List(b.d), "AT89S52|AT89S52@PLCC44||");
  Named<QTreeWidget>(b.d, "TreeView")->setCurrentItem(atmel);
  b.d.TreeViewClick();
  EXPECT_EQ(List(b.d), "AT27C010|AT24C02|AT89S52|AT89S52@PLCC44||");
  EXPECT_EQ(b.d.SelectedRow(), 0);

  // The empty row cannot be chosen; a chip row can, by double click too.
  EXPECT_FALSE(b.d.lstDeviceSelectCell(4));
  EXPECT_EQ(b.d.SelectedRow(), 0);
  ASSERT_TRUE(b.d.lstDeviceSelectCell(1));
  QTableView* list = Named<QTableView>(b.d, "lstDevice");
  // The signal is raised directly with the cell of row 1, AT24C02, so no mouse position is needed.
  emit list->doubleClicked(list->model()->index(1, 0));
  EXPECT_EQ(b.d.result(), QDialog::Accepted);
  EXPECT_EQ(b.d.Maker(), "ATMEL");
  EXPECT_EQ(b.d.Device(), "AT24C02");
}

// The tree obeys the search while the list opens on the current chip, so the two disagree: ATMEL
// is not in the tree at all. OK must take the maker from the list, or it would return AMIC with an
// ATMEL chip.
TEST(FrmSelect, RestoredSearchFiltersTheTreeButNotTheCurrentSeries) {
  Browser b("ATMEL", "AT27C010", "EPROM");
  // As restored from the last choice, before the showing.
  Named<QLineEdit>(b.d, "edtFind")->setText("25");
  b.Open();
  EXPECT_EQ(Tree(b.d), "AMIC{25Lxx,} MXIC{25Lxx,} WINBOND{25Qxx,} ");
  EXPECT_EQ(List(b.d), "AT27C010||");
  // The choice names the maker whose chip the list shows, not the first node of the tree.
  Named<QPushButton>(b.d, "BtnOK")->click();
  EXPECT_EQ(b.d.result(), QDialog::Accepted);
  EXPECT_EQ(b.d.Maker(), "ATMEL");
  EXPECT_EQ(b.d.Device(), "AT27C010");
}

TEST(FrmSelect, EscapeAndCancelLeaveTheChip) {
  for (bool escape : {false, true}) {
    Browser b("ATMEL", "AT24C02", "SEEPROM");
    b.Open();
    if (escape) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // Escape is sent to the search field, where the focus normally is, so the dialog has to get
      // hold of it from there.
      QCoreApplication::sendEvent(Named<QLineEdit>(b.d, "edtFind"), &key);
    } else {
      Named<QPushButton>(b.d, "btn2")->click();
    }
    EXPECT_EQ(b.d.result(), QDialog::Rejected);
    EXPECT_FALSE(b.d.isVisible());
    EXPECT_EQ(b.d.Device(), "AT24C02");
  }
}

// Without a mouse: a maker or series reached with the arrow keys lists its chips as a click does;
// in the chip list the arrows choose and Tab goes on to the next control, the choice kept.
TEST(FrmSelect, TheKeyboardListsChipsAndLeavesTheList) {
  Browser b("ATMEL", "AT24C02", "");
  b.Open();
  // Qt reports no focus widget unless one of the application's windows is active, and the checks
  // below depend on it.
  QApplication::setActiveWindow(&b.d);
  auto* tree = Named<QTreeWidget>(b.d, "TreeView");
  auto* list = Named<QTableView>(b.d, "lstDevice");
  QTest::keyClick(Named<QLineEdit>(b.d, "edtFind"), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), tree);
  const std::string first = List(b.d);
  // End moves to the last node with no click involved. The handler is then called as a click would
  // call it and must give the same list, so keyboard and mouse agree.
  QTest::keyClick(tree, Qt::Key_End);
  const std::string byKey = List(b.d);
  EXPECT_EQ(byKey, "W25Q64JV||") << "the last maker's chips";
  b.d.TreeViewClick();
  EXPECT_EQ(List(b.d), byKey) << "as a click lists them";
  EXPECT_NE(byKey, first);
  EXPECT_EQ(QApplication::focusWidget(), tree);

  QTest::keyClick(tree, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list);
  // A table view by default uses Tab to walk its cells, which would trap the keyboard here and
  // move the choice.
  QTest::keyClick(list, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), list) << "Tab leaves the list";
  EXPECT_EQ(b.d.SelectedRow(), 0) << "and leaves the choice as it was";
}

// Two ways of finding nothing: no catalogue at all, where filter and search must do nothing, and a
// known maker whose chip is not listed.
TEST(FrmSelect, MissingCatalogueAndUnknownChip) {
  {
    Browser b("ATMEL", "AT24C02", "SEEPROM");
    b.folders.LibFolder = "Lib\\NONE\\";
    b.Open();
    EXPECT_EQ(Named<QTreeWidget>(b.d, "TreeView")->topLevelItemCount(), 0);
    EXPECT_EQ(List(b.d), "|");
    Named<QRadioButton>(b.d, "rbAll")->click();  // does nothing without an index
    Named<QLineEdit>(b.d, "edtFind")->setText("a");
    EXPECT_EQ(Named<QTreeWidget>(b.d, "TreeView")->topLevelItemCount(), 0);
  }
  // The chip is gone from the catalogue: its maker opens, the list stays empty.
  Browser b("ATMEL", "AT99X", "MCU");
  b.Open();
  // Under the MCU filter ATMEL is the first node, so the unknown chip still leads to its maker.
  EXPECT_TRUE(Named<QTreeWidget>(b.d, "TreeView")->topLevelItem(0)->isExpanded());
  EXPECT_EQ(List(b.d), "|");
  Named<QPushButton>(b.d, "BtnOK")->click();
  EXPECT_NE(b.d.result(), QDialog::Accepted);
}

// For this model the parallel button is relabelled for download lines and two filters are hidden.
// The picture goes with that filter: an EPROM opens on it, and choosing MCU takes the picture
// away.
TEST(FrmSelect, LodewayOffersTheDownloadLines) {
  Browser b("ATMEL", "AT27C010", "EPROM");
  b.folders.ModelName = "Lodeway";
  b.Open();
  EXPECT_EQ(Named<QRadioButton>(b.d, "rbEEPROM")->text().toStdString(), Msg(S_ICPLines));
  EXPECT_TRUE(Named<QRadioButton>(b.d, "rbSRAM")->isHidden());
  EXPECT_TRUE(Named<QRadioButton>(b.d, "rbPLD")->isHidden());
  EXPECT_TRUE(Named<QLabel>(b.d, "Image1")->isVisible()) << "the download-line filter is on";
  Named<QRadioButton>(b.d, "rbMCU")->click();
  EXPECT_FALSE(Named<QLabel>(b.d, "Image1")->isVisible());
}

TEST(FrmSelect, ScrollsTheCurrentChipIntoView) {
  Browser b("ATMEL", "AT89S52@PLCC44", "MCU");
  QTableView* list = Named<QTableView>(b.d, "lstDevice");
  // The minimum and maximum are both 20, so the layout cannot stretch the list; with a single row
  // visible, row 1 is out of view until the list scrolls.
  list->setMinimumHeight(20);
  list->setMaximumHeight(20);  // one row
  b.Open();
  EXPECT_EQ(b.d.SelectedRow(), 1);
  EXPECT_EQ(list->verticalScrollBar()->value(), LineDownScrolls(1, list->height(), 20));
  // The comparison above would also hold if both sides were 0, so this makes sure the list really
  // scrolled.
  EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace fb

namespace fb {
namespace {

// Measured without being shown, so it covers the captions the dialog has from its construction.
TEST(FrmSelect, WideCaptionsFit) {
  Browser b("ATMEL", "AT89S52", "MCU");
  EXPECT_TRUE(testing::CaptionsFitWhenWide(b.d, "chip-browser-wide"));
}

}  // namespace
}  // namespace fb
