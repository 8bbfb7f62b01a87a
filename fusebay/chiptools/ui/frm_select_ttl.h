#pragma once
// The logic-chip test's two windows and their run. TfrmSelectTTL lists the logic chips of the
// vector library in a grid, column by column, and Select closes it with the chip chosen;
// TfrmTestWindow runs that chip's vectors. RunLogicTestList puts them together: the list, then
// the test program in the programmer and the test window, then the list again, until the list is
// closed, which brings the current chip's own program back.

#include <string>

#include "fusebay/chiptools/logic_test.h"
#include "fusebay/chiptools/ttl_library.h"
#include "fusebay/chiptools/ui/chip_test_host.h"
#include "fusebay/controls/ui/run_guard.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace fb {

// The logic-chip test from the chip menu, as above.
void RunLogicTestList(const ChipTestHost& host, QWidget* parent);
// A logic chip's own Test: the test window of the current chip, then its own program back.
void RunLogicChipTest(const ChipTestHost& host, QWidget* parent);

class TfrmSelectTTL : public TGuardedDialog {
  Q_OBJECT

 public:
  explicit TfrmSelectTTL(const ChipTestHost& host, QWidget* parent = nullptr);

  void FormShow();
  void LoadChipList();
  // False (refused) for an empty cell.
  bool GridChipTypeSelectCell(int col, int row);
  // Remembers the cell and closes the list with its chip chosen.
  void BtnSelectClick();
  void BtnCloseClick() { reject(); }

  const CTtlLibrary& Library() const { return library_; }
  // The chip of the cell Select was pressed on; empty when the list was closed otherwise.
  const std::string& Chosen() const { return chosen_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static constexpr int kRowHeight = 20;
  static constexpr int kVisibleRows = 6;
  static constexpr int kColumnWidth = 200;
  struct Widgets {
    QLabel* Label1 = nullptr;
    QTableWidget* GridChipType = nullptr;
    QPushButton *BtnSelect = nullptr, *BtnClose = nullptr;
  };
  void SetUpWidgets();

  Widgets ui_;
  ChipTestHost host_;
  CTtlLibrary library_;
  int selectedRow_ = 0, selectedCol_ = 0;
  std::string chosen_;
};

class TfrmTestWindow : public TGuardedDialog {
  Q_OBJECT

 public:
  // chipName: the chip of the library whose vectors the test runs.
  TfrmTestWindow(const ChipTestHost& host, const CTtlLibrary& library, std::string chipName,
                 QWidget* parent = nullptr);

  void FormShow();
  void BtnTestClick();
  void BtnCloseClick() { reject(); }
  CLogicTest& Test() { return test_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Widgets {
    QLabel* lblInfor = nullptr;
    QPushButton *BtnTest = nullptr, *BtnClose = nullptr;
    QCheckBox* ckbSound = nullptr;
    QLabel* ImageBeep = nullptr;
  };
  void SetUpWidgets();

  Widgets ui_;
  std::string chipName_;
  ChipTestHost host_;
  const CTtlLibrary& library_;
  CLogicTest test_;
};

}  // namespace fb
