#pragma once
// The operation-list editor of the program setup and the batch wizard: six boxes for the steps
// around Program (only those the chip offers shown, in the order they run), and the manual lists,
// the operations on offer beside the list being put together by hand.

#include <QSize>
#include <string>
#include <vector>

#include "fusebay/operations/operation_list.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QPushButton;
class QWidget;

namespace fb {

class OperationListEditor {
 public:
  struct Boxes {
    QCheckBox *ckbEraseFir = nullptr, *ckbBlankFir = nullptr, *ckbVerifyAft = nullptr, *ckbUnProtect = nullptr,
              *ckbProtect = nullptr, *ckbID = nullptr;
  };

  // The boxes in their group ("GroupBox1"), made in parent.
  QGroupBox* BuildBoxes(QWidget& parent);
  // The source list, the add, delete and clear buttons and the target list in a row, made in
  // parent; listSize: a fixed size of the lists (none when empty).
  QHBoxLayout* BuildLists(QWidget& parent, QSize listSize = {});

  const Boxes& Box() const { return boxes_; }

  // Shows the boxes of offered in its order (hiding the others), lists offered on the source side
  // and listed on the target side.
  void Show(const std::vector<OperationCode>& offered, const OperationCodes& listed);
  // The list from the ticked boxes (shown or not) / from the target list's names.
  OperationCodes AutoList(bool eraseBeforeId) const;
  OperationCodes ManualList() const;

  // The operation chosen on the source side goes to the end of the target list while it has room
  // (a list holds kOperationListSize operations: one more could never run).
  void Add();
  void Delete();
  void Clear();

 private:
  QCheckBox* BoxOf(OperationCode code) const;
  void UpdateAddButton();

  QGroupBox* group_ = nullptr;
  Boxes boxes_;
  QListWidget *listSource_ = nullptr, *listDest_ = nullptr;
  QPushButton *btnAdd_ = nullptr, *btnDelete_ = nullptr, *btnClear_ = nullptr;
};

}  // namespace fb
