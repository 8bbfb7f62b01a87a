#include "fusebay/mainwindow/ui/frm_type.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace fb {

TfrmType::TfrmType(QWidget* parent) : QDialog(parent) {
  setObjectName("frmType");
  setWindowTitle(QString::fromUtf8("型号"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  GroupBox1 = new QGroupBox(QString::fromUtf8("未发现编程器，请您选择编程器型号"), this);
  GroupBox1->setObjectName("GroupBox1");
  Label1 = new QLabel("Briskcuts", GroupBox1);
  Label1->setObjectName("Label1");
  auto radio = [this](const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), GroupBox1);
    r->setObjectName(name);
    return r;
  };
  rdbBrisk3K = radio("rdbBrisk3K", "Briskcut 3300U");
  rdbBrisk3K->setProperty("Tag", 1);
  rdbBriskR8 = radio("rdbBriskR8", "Briskcut R8");
  rdbBriskR5 = radio("rdbBriskR5", "Briskcut R5");
  rdbTiny = radio("rdbTiny", "Tinyvar");
  auto* group = new QVBoxLayout(GroupBox1);
  group->addWidget(Label1);
  for (QRadioButton* r : {rdbBrisk3K, rdbBriskR8, rdbBriskR5, rdbTiny}) group->addWidget(r);

  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    return b;
  };
  BtnOK = button("BtnOK", "确 定");
  BtnCancel = button("BtnCancel", "取 消");
  BtnDetect = button("BtnDetect", "探 测");
  BtnDetect->hide();  // designed, never offered
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &TfrmType::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmType::BtnCancelClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BtnDetect);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // FormCreate
  rdbBrisk3K->setChecked(true);
}

void TfrmType::BtnOKClick() {
  if (rdbBrisk3K->isChecked())
    modelCode_ = 1;
  else if (rdbBriskR8->isChecked())
    modelCode_ = 2;
  else if (rdbBriskR5->isChecked())
    modelCode_ = 4;
  else
    modelCode_ = 8;
  accept();
}

}  // namespace fb

#include "moc_frm_type.cpp"
