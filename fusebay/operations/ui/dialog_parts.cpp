#include "fusebay/operations/ui/dialog_parts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

constexpr TColor kUnderlineColour = 4079166;

}  // namespace

void UnderlineBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(ToQColor(kUnderlineColour));
  QWidget* panel = parentWidget();
  for (QLineEdit* edit : panel->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    const QRect r = edit->geometry().translated(-pos());
    p.drawLine(r.left() - 1, r.bottom(), r.right() + 1, r.bottom());
  }
}

QLineEdit* NewCounterEdit(QWidget* panel, int width) {
  auto* edit = new QLineEdit(QStringLiteral("0"), panel);
  edit->setObjectName("edCNT");
  edit->setFrame(false);
  edit->setMaxLength(8);
  edit->setFixedWidth(width);
  return edit;
}

TContentBox ContentBoxOf(const QCheckBox* box) {
  TContentBox b;
  b.Checked = box->isChecked();
  b.Tag = box->property("Tag").toUInt();
  b.Hint = box->property("Hint").toString().toStdString();
  b.Caption = box->text().toStdString();
  return b;
}

bool OperationListHasRoom(const QListWidget& dest) { return dest.count() < kOperationListSize; }

void AddChosenOperation(const QListWidget& source, QListWidget& dest) {
  if (!OperationListHasRoom(dest)) return;
  const QList<QListWidgetItem*> selected = source.selectedItems();
  if (!selected.isEmpty()) dest.addItem(selected.front()->text());
}

void DeleteChosenOperation(QListWidget& dest) {
  const QList<QListWidgetItem*> selected = dest.selectedItems();
  if (!selected.isEmpty()) delete dest.takeItem(dest.row(selected.front()));
}

std::vector<std::string> ListedOperations(const QListWidget& dest) {
  std::vector<std::string> names;
  for (int i = 0; i < dest.count(); ++i) names.push_back(dest.item(i)->text().toStdString());
  return names;
}

}  // namespace fb
