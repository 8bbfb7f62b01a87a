#include "fusebay/operations/ui/frm_hcs301.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fusebay/common/main_state.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/operations/hcs301_settings.h"

namespace fb {
namespace {

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TfrmHCS301::TfrmHCS301(Hcs301SettingsGroup& settings, IUserPrompt& prompt, std::uint32_t zone3Size, QWidget* parent)
    : QDialog(parent), settings_(settings), prompt_(prompt), zone3Size_(zone3Size) {
  setObjectName("frmHCS301");
  setWindowTitle("HCS301");
  auto* grid = new QGridLayout;
  Label3 = Named(new QLabel(tr("自增地址:"), this), "Label3");
  Edit1 = Named(new QLineEdit("0006", this), "Edit1");
  Edit1->setReadOnly(true);
  Label5 = Named(new QLabel(tr("地址长度:"), this), "Label5");
  Edit2 = Named(new QLineEdit(this), "Edit2");
  Label1 = Named(new QLabel(tr("起始数值:"), this), "Label1");
  Edit3 = Named(new QLineEdit(this), "Edit3");
  Label2 = Named(new QLabel(tr("自增步长:"), this), "Label2");
  Edit4 = Named(new QLineEdit(this), "Edit4");
  const std::pair<QLabel*, QLineEdit*> rows[] = {{Label3, Edit1}, {Label5, Edit2}, {Label1, Edit3}, {Label2, Edit4}};
  int row = 0;
  for (auto [label, edit] : rows) {
    label->setMinimumWidth(65);
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row++, 1);
  }
  GroupBox1 = Named(new QGroupBox(tr("自增方式"), this), "GroupBox1");
  RadioButton1 = Named(new QRadioButton(tr("十六进制"), GroupBox1), "RadioButton1");
  RadioButton2 = Named(new QRadioButton(tr("十进制"), GroupBox1), "RadioButton2");
  auto* radios = new QHBoxLayout(GroupBox1);
  radios->addWidget(RadioButton1);
  radios->addWidget(RadioButton2);
  CheckBox1 = Named(new QCheckBox(tr("由高地址开始自增"), this), "CheckBox1");
  CheckBox1->setMinimumWidth(136);
  Button1 = Named(new QPushButton(tr("确定"), this), "Button1");
  Button2 = Named(new QPushButton(tr("取消"), this), "Button2");
  Button1->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addWidget(GroupBox1);
  column->addWidget(CheckBox1);
  column->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TfrmHCS301::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

void TfrmHCS301::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmHCS301::FormShow() {
  Edit2->setText(QString::number(settings_.Hcs301Len));
  Edit3->setText(QString::fromStdString(Hcs301DataText(settings_.Hcs301Data)));
  Edit4->setText(QString::number(settings_.Hcs301Step));
  RadioButton1->setChecked(settings_.Hcs301Hex);
  RadioButton2->setChecked(!settings_.Hcs301Hex);
  CheckBox1->setChecked(settings_.Hcs301Up);
}

void TfrmHCS301::Button1Click() {
  Hcs301Typed typed;
  typed.step = Edit4->text().toStdString();
  typed.data = Edit3->text().toStdString();
  typed.length = Edit2->text().toStdString();
  typed.hex = RadioButton1->isChecked();
  typed.up = CheckBox1->isChecked();
  std::string error;
  if (!StoreHcs301Values(typed, zone3Size_, settings_, error)) {
    prompt_.Ask("", error, PromptButtons::Ok, PromptIcon::Error);
    return;
  }
  accept();
}

}  // namespace fb

#include "moc_frm_hcs301.cpp"
