#pragma once
// TfrmSelectTTL: the logic chips of the vector library in a grid, column by column; Select loads
// the test program and opens the test window. Closing the list brings the current chip's own
// power pins and algorithm back.

#include <functional>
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

class TfrmTestWindow;

class TfrmSelectTTL : public TGuardedDialog {
  Q_OBJECT

 public:
  explicit TfrmSelectTTL(const ChipTestHost& host, QWidget* parent = nullptr);

  void FormShow();
  void LoadChipList();
  // False (refused) for an empty cell.
  bool GridChipTypeSelectCell(int col, int row);
  void BtnSelectClick();
  void BtnCloseClick() { reject(); }

  const CTtlLibrary& Library() const { return library_; }
  // The test window's run, for tests: called with the window before it is shown.
  void SetTestWindowHook(std::function<void(TfrmTestWindow&)> hook) { onTestWindow_ = std::move(hook); }

 protected:
  void showEvent(QShowEvent* event) override;
  void FormClose() override;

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
  CPowerPinBackup backup_;
  int selectedRow_ = 0, selectedCol_ = 0;
  std::function<void(TfrmTestWindow&)> onTestWindow_;
  bool restored_ = false;
};

class TfrmTestWindow : public TGuardedDialog {
  Q_OBJECT

 public:
  // chipName: the chip of the library whose vectors the test runs.
  TfrmTestWindow(const ChipTestHost& host, const CTtlLibrary& library, CPowerPinBackup& backup,
                 std::string chipName, QWidget* parent = nullptr);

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
  CPowerPinBackup& backup_;
  CLogicTest test_;
};

}  // namespace fb
