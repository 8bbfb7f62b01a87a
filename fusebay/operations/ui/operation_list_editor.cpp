/*
 * Lets the user put together a list of operations in two ways, by ticking boxes or by moving names
 * from a source list to a target list. BuildBoxes and BuildLists must both have run before Show,
 * which fills the widgets they make. The result is not stored: AutoList reads the ticks and
 * ManualList the target rows at the moment of the call, so the row texts are data and not mere
 * labels.
 */
#include "fusebay/operations/ui/operation_list_editor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "fusebay/controls/operation_names.h"

namespace fb {
namespace {

// The editor is no QObject and has no tr() of its own, so the translation context is named here.
QString EditorText(const char* text) { return QCoreApplication::translate("OperationListEditor", text); }

}  // namespace

QGroupBox* OperationListEditor::BuildBoxes(QWidget& parent) {
  group_ = new QGroupBox(EditorText("操作选择"), &parent);
  group_->setObjectName("GroupBox1");
  auto* layout = new QVBoxLayout(group_);
  auto box = [this, layout](const char* name, const char* caption) {
    auto* b = new QCheckBox(EditorText(caption), group_);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
  };
  // Creation order is the order the remembered states see the boxes in.
  boxes_.ckbEraseFir = box("ckbEraseFir", "编程前擦除芯片");
  boxes_.ckbBlankFir = box("ckbBlankFir", "编程前查空芯片");
  boxes_.ckbVerifyAft = box("ckbVerifyAft", "编程后校验芯片");
  boxes_.ckbUnProtect = box("ckbUnProtect", "编程前解保护");
  boxes_.ckbProtect = box("ckbProtect", "编程后加保护");
  boxes_.ckbID = box("ckbID", "编程前检查芯片ID");
  // Show inserts its boxes from index 0, so this stretch stays last and keeps them at the top.
  layout->addStretch();
  return group_;
}

QHBoxLayout* OperationListEditor::BuildLists(QWidget& parent, QSize listSize) {
  listSource_ = new QListWidget(&parent);
  listSource_->setObjectName("listSource");
  listDest_ = new QListWidget(&parent);
  listDest_->setObjectName("listDest");
  // The default QSize is -1 by -1, which counts as empty and leaves the lists free to resize.
  if (!listSize.isEmpty())
    for (QListWidget* list : {listSource_, listDest_}) list->setFixedSize(listSize);
  auto* buttons = new QVBoxLayout;
  auto button = [&parent, buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(EditorText(caption), &parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  btnAdd_ = button("BtnAdd", "增加");
  btnDelete_ = button("BtnDelete", "删除");
  btnClear_ = button("BtnClear", "清空");
  buttons->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(listSource_);
  row->addLayout(buttons);
  row->addWidget(listDest_);
  // The lambdas hold this editor, but the connections end with the list widgets, so the editor
  // must stay alive and in place as long as those widgets can send signals.
  QObject::connect(btnAdd_, &QPushButton::clicked, listSource_, [this] { Add(); });
  QObject::connect(listSource_, &QListWidget::itemDoubleClicked, listSource_, [this] { Add(); });
  QObject::connect(btnDelete_, &QPushButton::clicked, listDest_, [this] { Delete(); });
  QObject::connect(btnClear_, &QPushButton::clicked, listDest_, [this] { Clear(); });
  return row;
}

QCheckBox* OperationListEditor::BoxOf(OperationCode code) const {
  switch (code) {
    case opUnProtect: return boxes_.ckbUnProtect;
    case opErase: return boxes_.ckbEraseFir;
    case opReadId: return boxes_.ckbID;
    case opBlank: return boxes_.ckbBlankFir;
    case opVerify: return boxes_.ckbVerifyAft;
    case opProtect: return boxes_.ckbProtect;
    default: return nullptr;  // Program has no box
  }
}

// Ticks are left as they are: a hidden box that is still ticked counts in AutoList.
void OperationListEditor::Show(const std::vector<OperationCode>& offered, const OperationCodes& listed) {
  auto* layout = static_cast<QVBoxLayout*>(group_->layout());
  for (QCheckBox* b : {boxes_.ckbEraseFir, boxes_.ckbBlankFir, boxes_.ckbVerifyAft, boxes_.ckbUnProtect,
                       boxes_.ckbProtect, boxes_.ckbID}) {
    b->hide();
    layout->removeWidget(b);
  }
  listSource_->clear();
  // Counts the boxes placed, not the operations. With erase, program and verify offered, the erase
  // box goes to 0 and the verify box to 1, while program appears only in the source list.
  int at = 0;
  QWidget* previous = nullptr;
  for (OperationCode code : offered) {
    listSource_->addItem(QString::fromStdString(OperationNames()[code]));
    QCheckBox* box = BoxOf(code);
    if (!box) continue;
    box->show();
    layout->insertWidget(at++, box);
    // Tab follows the order shown, not the order made.
    if (previous) QWidget::setTabOrder(previous, box);
    previous = box;
  }
  listDest_->clear();
  for (const std::string& name : ListNames(listed)) listDest_->addItem(QString::fromStdString(name));
  UpdateAddButton();
}

OperationCodes OperationListEditor::AutoList(bool eraseBeforeId) const {
  return ComposeAutoList({.program = true,
                          .unProtect = boxes_.ckbUnProtect->isChecked(),
                          .erase = boxes_.ckbEraseFir->isChecked(),
                          .readId = boxes_.ckbID->isChecked(),
                          .blank = boxes_.ckbBlankFir->isChecked(),
                          .verify = boxes_.ckbVerifyAft->isChecked(),
                          .protect = boxes_.ckbProtect->isChecked()},
                         eraseBeforeId);
}

// Takes the rows from top to bottom, so the order of the target list is the order passed on,
// repeated names included.
OperationCodes OperationListEditor::ManualList() const {
  std::vector<std::string> names;
  for (int i = 0; i < listDest_->count(); ++i) names.push_back(listDest_->item(i)->text().toStdString());
  return ComposeManualList(names);
}

void OperationListEditor::UpdateAddButton() { btnAdd_->setEnabled(listDest_->count() < kOperationListSize); }

// The limit is checked again here because a double click on the source list gets here even when
// the button is disabled. Nothing bars a name already listed, so an operation can be added more
// than once.
void OperationListEditor::Add() {
  const QList<QListWidgetItem*> selected = listSource_->selectedItems();
  if (listDest_->count() < kOperationListSize && !selected.isEmpty()) listDest_->addItem(selected.front()->text());
  UpdateAddButton();
}

void OperationListEditor::Delete() {
  const QList<QListWidgetItem*> selected = listDest_->selectedItems();
  // takeItem hands over ownership of the row, so it has to be deleted here.
  if (!selected.isEmpty()) delete listDest_->takeItem(listDest_->row(selected.front()));
  UpdateAddButton();
}

void OperationListEditor::Clear() {
  listDest_->clear();
  // Turns the button back on if the list was full.
  UpdateAddButton();
}

}  // namespace fb
