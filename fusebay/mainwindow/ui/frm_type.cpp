/*
 * Lets the user pick a programmer model by hand when none was found. The constructor builds the
 * whole form and ticks the first model, and OK turns the ticked radio button into a number in
 * modelCode_ before the dialog is accepted.
 */
#include "fusebay/mainwindow/ui/frm_type.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fb {

TfrmType::TfrmType(QWidget* parent) : QDialog(parent) {
  SetupUi();
}

void TfrmType::SetupUi() {
  setObjectName("frmType");
  setWindowTitle(QString::fromUtf8("型号"));
  // This call replaces the whole set of window flags, so the dialog type has to be named again
  // along with the title bar, the close button and the fixed border.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  ui_.GroupBox1 = new QGroupBox(QString::fromUtf8("未发现编程器，请您选择编程器型号"), this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  ui_.Label1 = new QLabel("Briskcuts", ui_.GroupBox1);
  ui_.Label1->setObjectName("Label1");
  // The buttons share the group box as their parent, which makes Qt keep them mutually exclusive;
  // one with another parent could be ticked beside them.
  auto radio = [this](const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), ui_.GroupBox1);
    r->setObjectName(name);
    return r;
  };
  ui_.rdbBrisk3K = radio("rdbBrisk3K", "Briskcut 3300U");
  ui_.rdbBrisk3K->setProperty("Tag", 1);
  ui_.rdbBriskR8 = radio("rdbBriskR8", "Briskcut R8");
  ui_.rdbBriskR5 = radio("rdbBriskR5", "Briskcut R5");
  ui_.rdbTiny = radio("rdbTiny", "Tinyvar");
  auto* group = new QVBoxLayout(ui_.GroupBox1);
  group->addWidget(ui_.Label1);
  for (QRadioButton* r : {ui_.rdbBrisk3K, ui_.rdbBriskR8, ui_.rdbBriskR5, ui_.rdbTiny}) group->addWidget(r);

  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    return b;
  };
  ui_.BtnOK = button("BtnOK", "确 定");
  ui_.BtnCancel = button("BtnCancel", "取 消");
  ui_.BtnDetect = button("BtnDetect", "探 测");
  ui_.BtnDetect->hide();  // designed, never offered
  ui_.BtnOK->setDefault(true);
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmType::BtnOKClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmType::BtnCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ui_.BtnDetect);
  buttons->addWidget(ui_.BtnOK);
  buttons->addWidget(ui_.BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui_.GroupBox1);
  layout->addLayout(buttons);
  // Ties the dialog to the layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // FormCreate
  ui_.rdbBrisk3K->setChecked(true);
}

// The codes are 1, 2, 4 and 8 in the order of the buttons. The last needs no test: one button is
// ticked from the start, and a click can move the tick but not remove it.
void TfrmType::BtnOKClick() {
  if (ui_.rdbBrisk3K->isChecked())
    modelCode_ = 1;
  else if (ui_.rdbBriskR8->isChecked())
    modelCode_ = 2;
  else if (ui_.rdbBriskR5->isChecked())
    modelCode_ = 4;
  else
    modelCode_ = 8;
  accept();
}

}  // namespace fb

#include "moc_frm_type.cpp"
