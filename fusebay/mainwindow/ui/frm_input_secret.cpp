#include "fusebay/mainwindow/ui/frm_input_secret.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/common/main_state.h"
#include "fusebay/common/messages.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/projects/project_key.h"
#include "fusebay/common/user_prompt.h"

namespace fb {

void MakePasswordField(QLineEdit* edit, int length) {
  edit->setEchoMode(QLineEdit::Password);
  if (length > 0) edit->setMaxLength(length);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

TfrmInputSecret::TfrmInputSecret(ProjectStateGroup& project, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), project_(project), prompt_(prompt) {
  setObjectName("frmInputSecret");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* column = new QVBoxLayout(this);
  Label1 = NamedLabel(this, "Label1", tr("该工程已被加密, 请输入密码!"));
  Label2 = NamedLabel(this, "Label2", tr("选择\"取消\"按钮，部分功能将被禁止使用! "));
  edSecret = new QLineEdit(this);
  edSecret->setObjectName("edSecret");
  MakePasswordField(edSecret, 0);
  edSecret->installEventFilter(this);
  BtnSet = NamedButton(this, "BtnSet", tr("确 定"));
  BtnCancel = NamedButton(this, "BtnCancel", tr("取 消"));
  connect(BtnSet, &QPushButton::clicked, this, &TfrmInputSecret::BtnSetClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmInputSecret::BtnCancelClick);
  column->addWidget(Label1);
  column->addWidget(Label2);
  column->addWidget(edSecret);
  column->addLayout(ButtonRow(BtnSet, BtnCancel));
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmInputSecret::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmInputSecret::FormShow() { edSecret->setFocus(); }

bool TfrmInputSecret::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edSecret && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BtnSetClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmInputSecret::BtnSetClick() {
  const std::string typed = edSecret->text().toStdString();
  if (!ProjectPasswordAccepts(project_.ProjectKeyHash, typed)) {
    prompt_.Ask(Msg(S_Hint), Msg(S_WrongPassword), PromptButtons::Ok, PromptIcon::Information);
    edSecret->clear();
    edSecret->setFocus();
    return;
  }
  project_.PasswordGiven = true;
  edSecret->clear();
  accept();
}

void TfrmInputSecret::BtnCancelClick() {
  project_.PasswordGiven = false;
  edSecret->clear();
  reject();
}

}  // namespace fb

#include "moc_frm_input_secret.cpp"
