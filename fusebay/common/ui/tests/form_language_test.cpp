// The forms' language with the program's own English catalogue: captions of every kind follow a
// switch both ways, and a window shown later is in English even for captions it sets while it is
// being shown, and goes back to Chinese with the rest.

#include "fusebay/common/ui/form_language.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/paths.h"

namespace fb {
namespace {

QString Zh(const char* text) { return QString::fromUtf8(text); }

bool English() {
  // False when the catalogue is not found or does not load, so tests assert it first instead of
  // failing on each caption.
  const auto qm = ExistingProgramPath("Lang\\fusebay_en.qm");
  return qm && UseFormLanguage(69, *qm);
}

class FormLanguage : public ::testing::Test {
 protected:
  // The language is set for the whole process and outlives a test. Resetting it here, which
  // happens after a failed assertion too, lets the next test start in Chinese.
  void TearDown() override { (void)UseFormLanguage(67, {}); }
};

// A dialog that sets a caption only when it is shown, as the operation dialogs do.
class ShowTimeCaption : public QDialog {
 public:
  ShowTimeCaption() {
    notes = new QLabel(this);
    // A layout built with the dialog as parent installs itself, so layout() below returns it.
    new QVBoxLayout(this);
    layout()->addWidget(notes);
  }
  QLabel* notes;

 protected:
  void showEvent(QShowEvent* e) override {
    // Runs inside show(), after any translation done on the finished dialog beforehand, so this
    // Chinese text would stay if captions were translated only before showing.
    notes->setText(Zh("芯片说明"));
    QDialog::showEvent(e);
  }
};

TEST_F(FormLanguage, EveryKindOfCaptionFollowsTheSwitchBothWays) {
  QWidget window;
  auto* tabs = new QTabWidget(&window);
  // The page gets its owner from addTab; the other controls belong to the window, which is on the
  // stack and frees them.
  tabs->addTab(new QWidget, Zh("基本信息"));
  auto* combo = new QComboBox(&window);
  combo->addItems({Zh("超快"), QStringLiteral("AT89S52")});
  auto* tree = new QTreeWidget(&window);
  tree->setHeaderLabels({Zh("校验区"), Zh("芯片CRC")});
  auto* table = new QTableWidget(1, 1, &window);
  table->setHorizontalHeaderLabels({Zh("缓冲区")});
  window.setWindowTitle(Zh("选择器件"));

  ASSERT_TRUE(English()) << "the English catalogue is built into the program folder";
  RetranslateWindow(window);
  EXPECT_EQ(window.windowTitle(), "Select Chip");
  EXPECT_EQ(tabs->tabText(0), "Basic Information");
  EXPECT_EQ(combo->itemText(0), "Fastest");
  EXPECT_EQ(combo->itemText(1), "AT89S52") << "data stays";
  EXPECT_EQ(tree->headerItem()->text(0), "Area");
  EXPECT_EQ(tree->headerItem()->text(1), "Chip CRC");
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Buffer");

  // The way back must give the exact Chinese originals, although the controls hold English texts
  // by now.
  ASSERT_TRUE(UseFormLanguage(67, {}));
  RetranslateWindow(window);
  EXPECT_EQ(window.windowTitle(), Zh("选择器件"));
  EXPECT_EQ(tabs->tabText(0), Zh("基本信息"));
  EXPECT_EQ(combo->itemText(0), Zh("超快"));
  EXPECT_EQ(tree->headerItem()->text(1), Zh("芯片CRC"));
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), Zh("缓冲区"));
}

TEST_F(FormLanguage, TextsSetWhileShownTakeTheirCaptionFromTheCatalogue) {
  // Relies on the test starting in Chinese, where a caption comes back as it went in.
  EXPECT_EQ(FormText(Zh("确 定")), Zh("确 定"));
  ASSERT_TRUE(English());
  EXPECT_EQ(FormText(Zh("确 定")), "OK");
  // The number is filled in after the lookup, so the catalogue is asked for the text with %1 in
  // it, and the translation must keep that mark.
  EXPECT_EQ(FormText(Zh("命令序列最多%1步!")).arg(32), "A command sequence holds at most 32 steps!");
  EXPECT_EQ(FormText("no such caption"), "no such caption");
}

TEST_F(FormLanguage, FileTypesKeepTheirPatternsAndTheChosenEntry) {
  ASSERT_TRUE(English());
  EXPECT_EQ(FormFilterText(Zh("十六进制文件 (*.hex)")), "Hex Files (*.hex)");
  // No space stands before the bracket here, and none may be added.
  EXPECT_EQ(FormFilterText(Zh("工程文件(*.opj)")), "Project Files(*.opj)");
  EXPECT_EQ(FormFilterText(Zh("未知的文件 (*.x)")), Zh("未知的文件 (*.x)"));
  EXPECT_EQ(FormFilterText(QStringLiteral("JEDEC (*.jed)")), "JEDEC (*.jed)");

  RetranslateOpenWindows();
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({Zh("十六进制文件 (*.hex)"), Zh("所有文件 (*)")});
  // The second entry is chosen on purpose: the first is the default, so a choice lost when the
  // filters are replaced would go unseen with it.
  dialog.selectNameFilter(Zh("所有文件 (*)"));
  dialog.show();
  EXPECT_EQ(dialog.nameFilters(), QStringList({"Hex Files (*.hex)", "All Files (*)"}));
  EXPECT_EQ(dialog.selectedNameFilter(), "All Files (*)");
  dialog.hide();
}

TEST_F(FormLanguage, AWindowShownLaterTakesEvenTheCaptionsItSetsWhileShowing) {
  ASSERT_TRUE(English());
  RetranslateOpenWindows();
  ShowTimeCaption later;
  auto* ok = new QPushButton(Zh("确 定"), &later);
  // The test runs no event loop before the checks, so both captions must be English by the time
  // show() returns.
  later.show();
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(later.notes->text(), "Chip Notes");
  ASSERT_TRUE(UseFormLanguage(67, {}));
  RetranslateOpenWindows();
  EXPECT_EQ(ok->text(), Zh("确 定"));
  EXPECT_EQ(later.notes->text(), Zh("芯片说明"));
  later.hide();
}

}  // namespace
}  // namespace fb
