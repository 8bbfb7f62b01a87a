/*
 * Shows the details of the open project and lets the user edit its description, password and
 * protection. The constructor builds the controls, and each programmatic show refills them from
 * the host's project state, path and texts. Edits go straight into that shared project state,
 * while saving, password entry and lock changes run through callbacks that the host may leave
 * empty. A password change is stored and saved at once, independent of the OK button. OK works out
 * the new lock state, then stores the description, saves and closes; if the password of a
 * protected project is not given, the dialog stays open.
 */
#include "fusebay/mainwindow/ui/frm_project_option.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "fusebay/common/main_state.h"
#include "base/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/projects/project_key.h"

namespace fb {

namespace {

// The object name is set on each field so that it can be found by name; the parent owns the
// widget.
QLineEdit* Field(QWidget* parent, const char* name, bool readOnly) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

QLineEdit* PasswordField(QWidget* parent, const char* name, int length) {
  QLineEdit* e = Field(parent, name, false);
  MakePasswordField(e, length);
  return e;
}

}  // namespace

// The project and prompt that the host points to are used without a null check, so both must be
// set and must outlive the dialog.
TfrmProjectOption::TfrmProjectOption(ProjectOptionHost host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)) {
  SetupUi();
}

void TfrmProjectOption::SetupUi() {
  setObjectName("frmProjectOption");
  setWindowTitle(tr("工程属性"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  ui_.PageControl1 = new QTabWidget(this);
  ui_.PageControl1->setObjectName("PageControl1");
  // The pages start without a parent; addTab hands them to the tab widget, which then owns them.
  ui_.TabSheet1 = new QWidget;
  ui_.TabSheet1->setObjectName("TabSheet1");
  ui_.TabSheet2 = new QWidget;
  ui_.TabSheet2->setObjectName("TabSheet2");
  ui_.PageControl1->addTab(ui_.TabSheet1, tr("基本信息"));
  ui_.PageControl1->addTab(ui_.TabSheet2, tr("新密码"));

  auto* basic = new QFormLayout(ui_.TabSheet1);
  ui_.edProjectName = Field(ui_.TabSheet1, "edProjectName", true);
  ui_.edProjectChip = Field(ui_.TabSheet1, "edProjectChip", true);
  ui_.edDescrip = Field(ui_.TabSheet1, "edDescrip", false);
  ui_.edBuffCRC = Field(ui_.TabSheet1, "edBuffCRC", true);
  ui_.edCreateTime = Field(ui_.TabSheet1, "edCreateTime", true);
  ui_.edModifyTime = Field(ui_.TabSheet1, "edModifyTime", true);
  // The layout fixes the dialog to its size hint, so this width in effect decides how wide the
  // whole dialog is.
  ui_.edProjectName->setMinimumWidth(280);
  basic->addRow(tr("工程文件:"), ui_.edProjectName);
  basic->addRow(tr("芯片:"), ui_.edProjectChip);
  basic->addRow(tr("工程描述:"), ui_.edDescrip);
  basic->addRow(tr("缓冲区CRC:"), ui_.edBuffCRC);
  basic->addRow(tr("创建日期:"), ui_.edCreateTime);
  basic->addRow(tr("修改日期:"), ui_.edModifyTime);

  auto* secret = new QFormLayout(ui_.TabSheet2);
  ui_.edOldS = PasswordField(ui_.TabSheet2, "edOldS", 0);
  ui_.edS1 = PasswordField(ui_.TabSheet2, "edS1", kPasswordLength);
  ui_.edS2 = PasswordField(ui_.TabSheet2, "edS2", kPasswordLength);
  ui_.BtnModifySecret = NamedButton(ui_.TabSheet2, "BtnModifySecret", tr("修改密码"));
  secret->addRow(tr("原密码:"), ui_.edOldS);
  secret->addRow(tr("新密码(8个字符以内):"), ui_.edS1);
  secret->addRow(tr("再次输入新密码:"), ui_.edS2);
  auto* modifyRow = new QHBoxLayout;
  modifyRow->addStretch(1);
  modifyRow->addWidget(ui_.BtnModifySecret);
  secret->addRow(modifyRow);

  // Placed outside the tabs, so protection can be changed from either page.
  ui_.ckbProtect = new QCheckBox(tr("保护模式"), this);
  ui_.ckbProtect->setObjectName("ckbProtect");
  ui_.BtnOK = NamedButton(this, "BtnOK", tr("确 定"));
  ui_.BtnCancel = NamedButton(this, "BtnCancel", tr("取 消"));

  auto* column = new QVBoxLayout(this);
  column->addWidget(ui_.PageControl1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ui_.ckbProtect);
  bottom->addStretch(1);
  bottom->addWidget(ui_.BtnOK);
  bottom->addWidget(ui_.BtnCancel);
  column->addLayout(bottom);
  column->setSizeConstraint(QLayout::SetFixedSize);

  // Connected to clicked, not toggled: setChecked does not emit clicked, so filling the form or
  // undoing a tick does not run the handler.
  connect(ui_.ckbProtect, &QCheckBox::clicked, this, &TfrmProjectOption::ckbProtectClick);
  connect(ui_.BtnModifySecret, &QPushButton::clicked, this, &TfrmProjectOption::BtnModifySecretClick);
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmProjectOption::BtnOKClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmProjectOption::BtnCancelClick);
  ui_.PageControl1->setCurrentIndex(0);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Refilling then would overwrite a description the user is still typing.
void TfrmProjectOption::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// The dates are read from the file at host_.path on each show. The password fields are not touched
// here.
void TfrmProjectOption::FormShow() {
  const ProjectStateGroup& project = *host_.project;
  ui_.edProjectName->setText(QString::fromStdString(host_.path));
  ui_.edProjectChip->setText(QString::fromStdString(host_.chipText));
  ui_.edBuffCRC->setText(QString::fromStdString(host_.crc));
  ui_.edCreateTime->setText(QString::fromStdString(GetFileDateText(host_.path, FileDateKind::Creation, true)));
  ui_.edModifyTime->setText(QString::fromStdString(GetFileDateText(host_.path, FileDateKind::LastWrite, true)));
  ui_.ckbProtect->setChecked(project.ProtectMode);
  ui_.edDescrip->setText(QString::fromStdString(project.ProjectDescription));
  ui_.BtnOK->setFocus();
}

// Takes the message id as an int and casts it back, so callers must pass MsgId values only.
void TfrmProjectOption::Tell(int message) {
  host_.prompt->Ask(Msg(S_Hint), Msg(static_cast<MsgId>(message)), PromptButtons::Ok, PromptIcon::Information);
}

// The box already has its new state when clicked arrives. Ticking it is refused while no password
// hash is stored; clearing it is always accepted here, and the password question waits for OK.
void TfrmProjectOption::ckbProtectClick() {
  if (ui_.ckbProtect->isChecked() && host_.project->ProjectKeyHash.empty()) {
    Tell(S_NoProtect);
    ui_.ckbProtect->setChecked(false);
  }
}

// Checks in order that the old password fits and that both new entries match, and changes the
// project only after both. Each refusal clears just the fields to be typed again, so after a
// mismatch the old password can stay.
void TfrmProjectOption::BtnModifySecretClick() {
  ProjectStateGroup& project = *host_.project;
  if (!ProjectPasswordAccepts(project.ProjectKeyHash, ui_.edOldS->text().toStdString())) {
    ui_.edOldS->clear();
    Tell(S_WrongPassword);
    ui_.edOldS->setFocus();
    return;
  }
  if (ui_.edS1->text() != ui_.edS2->text()) {
    ui_.edS1->clear();
    ui_.edS2->clear();
    Tell(S_WrongTwoTimes);
    return;
  }
  const std::string typed = ui_.edS1->text().toStdString();
  // An empty new password in both fields removes the password: the hash becomes empty, which
  // ckbProtectClick reads as no password. Otherwise only the hash is kept, not the typed text.
  project.ProjectKeyHash = typed.empty() ? std::string() : HashProjectPassword(typed);
  ui_.edOldS->clear();
  ui_.edS1->clear();
  ui_.edS2->clear();
  // Protection needs a password, so the tick goes with it.
  if (typed.empty()) ui_.ckbProtect->setChecked(false);
  // Success is reported only if a save callback exists and returns true; the hash in memory has
  // changed by then in either case.
  if (host_.save && host_.save(host_.path)) Tell(S_ModifyOK);
}

// Chooses by the project's stored ProtectMode, not by the tick. A protected project whose box was
// just cleared still asks for the password, while an unprotected one that was just ticked does
// not. The tick goes into NextLockState as the wanted mode.
void TfrmProjectOption::BtnOKClick() {
  ProjectStateGroup& project = *host_.project;
  const bool ticked = ui_.ckbProtect->isChecked();
  const ProjectLockState now = host_.lockState ? host_.lockState() : ProjectLockState{};
  if (project.ProtectMode) {
    const QString caption = QString::fromStdString(Msg(S_Project) + ": " + host_.path);
    // A host without a password callback counts as one where the password was not given.
    if (!host_.askPassword || !host_.askPassword(caption)) {
      // The refusal is passed on as a lock event of its own; the description is neither stored nor
      // saved on this path.
      if (host_.applyLock)
        host_.applyLock(NextLockState(now, ProjectLockEvent::PasswordNotGiven, project.UseExternData, ticked));
      return;  // the dialog stays
    }
    if (host_.applyLock)
      host_.applyLock(NextLockState(now, ProjectLockEvent::AcceptedWithPassword, project.UseExternData, ticked));
  } else {
    if (host_.applyLock)
      host_.applyLock(NextLockState(now, ProjectLockEvent::AcceptedUnprotected, project.UseExternData, ticked));
  }
  // The edited description is kept in both cases, and saved with the project.
  project.ProjectDescription = ui_.edDescrip->text().trimmed().toStdString();
  // The result is ignored on purpose of the cast, so the dialog closes even when saving fails.
  if (host_.save) static_cast<void>(host_.save(host_.path));
  accept();
}

// Drops an edited description, but a password already changed with BtnModifySecret stays changed.
void TfrmProjectOption::BtnCancelClick() { reject(); }

}  // namespace fb

#include "moc_frm_project_option.cpp"
