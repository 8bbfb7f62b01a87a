/*
 * Builds the two modal dialogs that show a note's picture, one for the socket and one for the
 * adapter setting. Each constructor stacks its widgets in one centred column and makes them
 * children of the dialog, so Qt deletes them with it. The pictures come ready drawn from
 * SocketPicture and AdapterPicture. A press of the button runs the click method, which closes the
 * dialog and so ends the caller's exec().
 */
#include "plugins/partsheet/frm_partsheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "plugins/partsheet/partsheet_pictures.h"

namespace fb::partsheet {
namespace {

// The label is fixed to the pixmap's own size, so the layout cannot stretch it; the socket
// picture, for example, keeps its 249 by 369. Both forms use the object name "Image1", which stays
// unambiguous because each form holds one such label.
QLabel* Picture(QWidget* parent, const QPixmap& pixmap) {
  auto* label = new QLabel(parent);
  label->setObjectName("Image1");
  label->setPixmap(pixmap);
  label->setFixedSize(pixmap.size());
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TfrmPartsheet::TfrmPartsheet(QWidget* parent) : QDialog(parent) {
  setObjectName("frmPartsheet");
  setWindowTitle("Partsheet");
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  Image1 = Picture(this, SocketPicture());
  column->addWidget(Image1, 0, Qt::AlignHCenter);
  btnOK = Button(this, "btnOK", "OK");
  column->addWidget(btnOK, 0, Qt::AlignHCenter);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

TfrmEmc78m::TfrmEmc78m(QWidget* parent) : QDialog(parent) {
  setObjectName("frmEmc78m");
  setWindowTitle("EMC");
  // Only the system menu: no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  auto* column = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  // A copy of the dialog's font, so the warning differs from the other text only in its size, 13
  // pixels against 11.
  QFont warning = f;
  warning.setPixelSize(13);
  Label1->setFont(warning);
  Label1->setStyleSheet("color: red");
  Label1->setTextFormat(Qt::PlainText);
  column->addWidget(Label1);
  Label2 = new QLabel("    The figure is an example of settingEM78M611@DIP40.", this);
  Label2->setObjectName("Label2");
  Label2->setTextFormat(Qt::PlainText);
  column->addWidget(Label2);
  Image1 = Picture(this, AdapterPicture());
  column->addWidget(Image1, 0, Qt::AlignHCenter);
  Button1 = Button(this, "Button1", "O K");
  column->addWidget(Button1, 0, Qt::AlignHCenter);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// The warning is set again at each show, before the base handler runs; until the first show Label1
// is empty.
void TfrmEmc78m::showEvent(QShowEvent* event) {
  Label1->setText(
      "Please pay attention to setting the adapter of your part number.\r\nMake the corresponding pin shorted to "
      "PRG side and others to\r\nI/O side.Or else your chip may be damaged. \r\n");
  QDialog::showEvent(event);
}

}  // namespace fb::partsheet

#include "moc_frm_partsheet.cpp"
