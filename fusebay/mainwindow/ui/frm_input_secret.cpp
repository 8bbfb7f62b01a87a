/*
 * Asks for a project's password and records the answer in the shared project state. The OK button
 * and Enter both end in BtnSetClick, which compares the typed text with the stored hash; a wrong
 * one keeps the dialog open for another try. The answer leaves through PasswordGiven as well as
 * the dialog's result code.
 */
#include "fusebay/mainwindow/ui/frm_input_secret.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/common/main_state.h"
#include "base/messages.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/projects/project_key.h"
#include "fusebay/common/user_prompt.h"

namespace fb {

void MakePasswordField(QLineEdit* edit, int length) {
  edit->setEchoMode(QLineEdit::Password);
  // A length of 0 leaves QLineEdit's own limit in place; setting it as the maximum would allow no
  // characters.
  if (length > 0) edit->setMaxLength(length);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

TfrmInputSecret::TfrmInputSecret(ProjectStateGroup& project, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), project_(project), prompt_(prompt) {
  SetupUi();
}

void TfrmInputSecret::SetupUi() {
  setObjectName("frmInputSecret");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* column = new QVBoxLayout(this);
  ui_.Label1 = NamedLabel(this, "Label1", tr("该工程已被加密, 请输入密码!"));
  ui_.Label2 = NamedLabel(this, "Label2", tr("选择\"取消\"按钮，部分功能将被禁止使用! "));
  ui_.edSecret = new QLineEdit(this);
  ui_.edSecret->setObjectName("edSecret");
  MakePasswordField(ui_.edSecret, 0);
  ui_.edSecret->installEventFilter(this);
  ui_.BtnSet = NamedButton(this, "BtnSet", tr("确 定"));
  ui_.BtnCancel = NamedButton(this, "BtnCancel", tr("取 消"));
  connect(ui_.BtnSet, &QPushButton::clicked, this, &TfrmInputSecret::BtnSetClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmInputSecret::BtnCancelClick);
  column->addWidget(ui_.Label1);
  column->addWidget(ui_.Label2);
  column->addWidget(ui_.edSecret);
  column->addLayout(ButtonRow(ui_.BtnSet, ui_.BtnCancel));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmInputSecret::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for instance on restoring a minimised window,
  // and must not move the focus.
  if (!event->spontaneous()) FormShow();
}

void TfrmInputSecret::FormShow() { ui_.edSecret->setFocus(); }

bool TfrmInputSecret::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.edSecret && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BtnSetClick();
      // The key is used up here. Passed on, it could reach the dialog and press its default button
      // as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmInputSecret::BtnSetClick() {
  const std::string typed = ui_.edSecret->text().toStdString();
  // A wrong password leaves PasswordGiven as it was; the field is emptied and focused for the next
  // try.
  if (!ProjectPasswordAccepts(project_.ProjectKeyHash, typed)) {
    prompt_.Ask(Msg(S_Hint), Msg(S_WrongPassword), PromptButtons::Ok, PromptIcon::Information);
    ui_.edSecret->clear();
    ui_.edSecret->setFocus();
    return;
  }
  project_.PasswordGiven = true;
  // The dialog object can outlive its closing, so the typed text is removed before accept.
  ui_.edSecret->clear();
  accept();
}

void TfrmInputSecret::BtnCancelClick() {
  project_.PasswordGiven = false;
  ui_.edSecret->clear();
  reject();
}

}  // namespace fb

#include "moc_frm_input_secret.cpp"
