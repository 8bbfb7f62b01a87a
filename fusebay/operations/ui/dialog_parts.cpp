/*
 * Builds and reads the widgets that the production dialogs share. ProgramSettingsOf copies the
 * boxes' states through ContentBoxOf into plain values, so the result no longer depends on the
 * widgets.
 */
#include "fusebay/operations/ui/dialog_parts.h"

#include <QCheckBox>
#include <QLineEdit>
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
  // Direct children only: the geometry of a deeper edit is relative to another parent, and its
  // line would land in the wrong place.
  for (QLineEdit* edit : panel->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    // Turns panel coordinates into this box's own: with the box at x = 5, an edit at x = 20 is
    // underlined from 15, less the one extra pixel.
    const QRect r = edit->geometry().translated(-pos());
    p.drawLine(r.left() - 1, r.bottom(), r.right() + 1, r.bottom());
  }
}

void DisableRunButton(QWidget& button) {
  // Parked on the window itself: a control in a panel the run disables next would hand it on too.
  button.window()->setFocus(Qt::OtherFocusReason);
  // Disabling comes after the focus has moved, since Qt passes the focus on when a focused widget
  // is disabled.
  button.setEnabled(false);
}

QLineEdit* NewCounterEdit(QWidget* panel, int width) {
  auto* edit = new QLineEdit(QStringLiteral("0"), panel);
  edit->setObjectName("edCNT");
  edit->setFrame(false);
  edit->setMaxLength(8);
  edit->setFixedWidth(width);
  return edit;
}

// A property that was never set reads as tag 0 or an empty hint. The box must not be null.
TContentBox ContentBoxOf(const QCheckBox* box) {
  TContentBox b;
  b.Checked = box->isChecked();
  b.Tag = box->property("Tag").toUInt();
  b.Hint = box->property("Hint").toString().toStdString();
  b.Caption = box->text().toStdString();
  return b;
}

ProgramSettings ProgramSettingsOf(const ProgramBoxes& boxes, std::string beginText, std::string endText) {
  ProgramSettings s;
  s.CodeBox = ContentBoxOf(boxes.code);
  for (std::size_t i = 0; i < boxes.parameters.size(); ++i) s.ParameterBoxes[i] = ContentBoxOf(boxes.parameters[i]);
  s.IncBox = ContentBoxOf(boxes.inc);
  s.SoundBox = ContentBoxOf(boxes.sound);
  s.BeginText = std::move(beginText);
  s.EndText = std::move(endText);
  return s;
}

}  // namespace fb
