#pragma once
// TfrmSelect: the chip-catalogue browser. Makers and their series in a tree, the chips of the
// chosen maker or series in a one-column list, a chip-type filter and a name search. It reads the
// model's index.dvx at every showing and hands the chosen maker and chip back in strMaker and
// strDevice; the caller selects the chip.

#include <QDialog>
#include <cstdint>
#include <string>

#include "fusebay/chiptools/chip_index.h"
#include "fusebay/common/main_state.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace fb {

class ChipListModel;

class TfrmSelect : public QDialog {
  Q_OBJECT

 public:
  // folders: the model's catalogue folder and model name, read when the dialog is shown.
  explicit TfrmSelect(const FoldersGroup& folders, QWidget* parent = nullptr);
  ~TfrmSelect() override;

  // In: the current chip's maker, name and type, before the showing.
  void SetCurrentChip(const std::string& maker, const std::string& device, const std::string& type);
  // Out, after OK: the chosen maker and chip (before: the current ones).
  const std::string& Maker() const { return strMaker_; }
  const std::string& Device() const { return strDevice_; }
  const std::string& Type() const { return strType_; }
  // The chip-type filter in force, and the row of the list chosen.
  std::int16_t TypeMask() const { return typeMask_; }
  int SelectedRow() const { return selectedRow_; }

  // --- handlers ---
  void FormCreate();
  // The opening sequence; runs at every showing.
  void FormShow();
  void TreeViewClick();
  void rbTypeClick(QRadioButton* sender);
  void edtFindChange();
  // False, selection refused, for an empty cell.
  bool lstDeviceSelectCell(int row);
  void BtnOKClick();
  void btn2Click();

  // --- steps ---
  bool LoadIndex();
  void BuildTree(std::int16_t mask);
  bool ListMakerChips(const std::string& maker, std::int16_t mask, const std::string& search);
  bool ListSeriesChips(const std::string& maker, const std::string& series, const std::string& search);
  std::string FindSeries(const std::string& maker, const std::string& chip) const;
  void ExpandSeries(const std::string& maker, const std::string& series);
  void ShowCurrentChip(const std::string& maker, const std::string& chip);
  void SelectFirstMaker();
  static bool NameMatches(const std::string& chip, const std::string& search) {
    return ::fb::NameMatches(chip, search);
  }

  // The list as shown: rows (the last one always empty) and their texts.
  int RowCount() const;
  std::string CellText(int row) const;
  // The tree node the user has selected; null when none.
  QTreeWidgetItem* SelectedNode() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Widgets {
    QGroupBox* groupBox1 = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit* edtFind = nullptr;
    QLabel* lbl2 = nullptr;
    QTreeWidget* TreeView = nullptr;
    QLabel* lbl3 = nullptr;
    QTableView* lstDevice = nullptr;
    QGroupBox* groupBox2 = nullptr;
    QRadioButton *rbAll = nullptr, *rbMCU = nullptr, *rbSEEPROM = nullptr, *rbEEPROM = nullptr,
                 *rbSRAM = nullptr, *rbPLD = nullptr;
    QPushButton *BtnOK = nullptr, *btn2 = nullptr;
    QLabel* Image1 = nullptr;
  };
  void SetUpWidgets();
  std::string SearchText() const;
  void EmptyList();
  bool Lodeway() const;

  Widgets ui_;
  std::string strMaker_, strDevice_, strType_;
  std::int16_t typeMask_ = kTypeAll;
  int selectedRow_ = 0;
  const FoldersGroup& folders_;
  CChipIndex index_;
  ChipListModel* model_ = nullptr;
  // The maker whose chips the list shows: the choice takes it, so maker and chip always agree.
  std::string listMaker_;
};

}  // namespace fb
