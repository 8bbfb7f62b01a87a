/*
 * Builds the form in code, fills it from the shared settings group and writes it back only on OK.
 * FormShow copies the settings into the widgets at construction and again on every show event, so
 * entries dropped by Cancel do not return. Button1Click hands the typed texts to StoreHcs301Values
 * and closes the dialog only when they are taken. The settings group and the prompt are held by
 * reference and must outlive the dialog.
 */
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

constexpr int kLabelWidth = 65;

// Returns the widget it was given, so that creating, naming and storing it in ui_ fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

// The controls must exist before FormShow, which writes to them without a null test.
TfrmHCS301::TfrmHCS301(Hcs301SettingsGroup& settings, IUserPrompt& prompt, int room, QWidget* parent)
    : QDialog(parent), settings_(settings), prompt_(prompt), room_(room) {
  setObjectName("frmHCS301");
  setWindowTitle("HCS301");
  BuildControls();
  FormShow();
}

void TfrmHCS301::BuildControls() {
  auto* grid = new QGridLayout;
  ui_.Label3 = Named(new QLabel(tr("自增地址:"), this), "Label3");
  ui_.Edit1 = Named(new QLineEdit("0006", this), "Edit1");
  ui_.Edit1->setReadOnly(true);
  ui_.Label5 = Named(new QLabel(tr("地址长度:"), this), "Label5");
  ui_.Edit2 = Named(new QLineEdit(this), "Edit2");
  ui_.Label1 = Named(new QLabel(tr("起始数值:"), this), "Label1");
  ui_.Edit3 = Named(new QLineEdit(this), "Edit3");
  ui_.Label2 = Named(new QLabel(tr("自增步长:"), this), "Label2");
  ui_.Edit4 = Named(new QLineEdit(this), "Edit4");
  const std::pair<QLabel*, QLineEdit*> rows[] = {
      {ui_.Label3, ui_.Edit1}, {ui_.Label5, ui_.Edit2}, {ui_.Label1, ui_.Edit3}, {ui_.Label2, ui_.Edit4}};
  // The labels' column is at least 65 pixels wide; a longer caption (English) widens it, never
  // cut.
  grid->setColumnMinimumWidth(0, kLabelWidth);
  int row = 0;
  for (auto [label, edit] : rows) {
    // A click on the caption's mnemonic, where a translation gives it one, moves the focus to this
    // field.
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row++, 1);
  }
  ui_.GroupBox1 = Named(new QGroupBox(tr("自增方式"), this), "GroupBox1");
  // Both buttons have the group box as parent, so Qt makes them exclusive: ticking one clears the
  // other.
  ui_.RadioButton1 = Named(new QRadioButton(tr("十六进制"), ui_.GroupBox1), "RadioButton1");
  ui_.RadioButton2 = Named(new QRadioButton(tr("十进制"), ui_.GroupBox1), "RadioButton2");
  auto* radios = new QHBoxLayout(ui_.GroupBox1);
  radios->addWidget(ui_.RadioButton1);
  radios->addWidget(ui_.RadioButton2);
  ui_.CheckBox1 = Named(new QCheckBox(tr("由高地址开始自增"), this), "CheckBox1");
  ui_.Button1 = Named(new QPushButton(tr("确定"), this), "Button1");
  ui_.Button2 = Named(new QPushButton(tr("取消"), this), "Button2");
  ui_.Button1->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ui_.Button1);
  buttons->addWidget(ui_.Button2);
  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addWidget(ui_.GroupBox1);
  column->addWidget(ui_.CheckBox1);
  column->addLayout(buttons);
  connect(ui_.Button1, &QPushButton::clicked, this, &TfrmHCS301::Button1Click);
  connect(ui_.Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmHCS301::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmHCS301::FormShow() {
  ui_.Edit2->setText(QString::number(settings_.Hcs301Len));
  ui_.Edit3->setText(QString::fromStdString(Hcs301DataText(settings_.Hcs301Data)));
  ui_.Edit4->setText(QString::number(settings_.Hcs301Step));
  // Both buttons are set, since exactly one of them must show the base; Button1Click reads
  // RadioButton1 alone.
  ui_.RadioButton1->setChecked(settings_.Hcs301Hex);
  ui_.RadioButton2->setChecked(!settings_.Hcs301Hex);
  ui_.CheckBox1->setChecked(settings_.Hcs301Up);
}

// Passes the texts on unparsed, so the checks and their messages stay in StoreHcs301Values.
void TfrmHCS301::Button1Click() {
  Hcs301Typed typed;
  typed.step = ui_.Edit4->text().toStdString();
  typed.data = ui_.Edit3->text().toStdString();
  typed.length = ui_.Edit2->text().toStdString();
  typed.hex = ui_.RadioButton1->isChecked();
  typed.up = ui_.CheckBox1->isChecked();
  std::string error;
  if (!StoreHcs301Values(typed, room_, settings_, error)) {
    // The dialog stays open with the typed texts in place, so the operator corrects only the wrong
    // one.
    prompt_.Ask("", error, PromptButtons::Ok, PromptIcon::Error);
    return;
  }
  accept();
}

}  // namespace fb

#include "moc_frm_hcs301.cpp"
