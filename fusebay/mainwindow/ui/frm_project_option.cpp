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
#include "fusebay/common/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/projects/project_key.h"

namespace fb {

namespace {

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

TfrmProjectOption::TfrmProjectOption(ProjectOptionHost host, QWidget* parent)
    : QDialog(parent), host_(std::move(host)) {
  setObjectName("frmProjectOption");
  setWindowTitle(tr("工程属性"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  PageControl1->addTab(TabSheet1, tr("基本信息"));
  PageControl1->addTab(TabSheet2, tr("新密码"));

  auto* basic = new QFormLayout(TabSheet1);
  edProjectName = Field(TabSheet1, "edProjectName", true);
  edProjectChip = Field(TabSheet1, "edProjectChip", true);
  edDescrip = Field(TabSheet1, "edDescrip", false);
  edBuffCRC = Field(TabSheet1, "edBuffCRC", true);
  edCreateTime = Field(TabSheet1, "edCreateTime", true);
  edModifyTime = Field(TabSheet1, "edModifyTime", true);
  edProjectName->setMinimumWidth(280);
  basic->addRow(tr("工程文件:"), edProjectName);
  basic->addRow(tr("芯片:"), edProjectChip);
  basic->addRow(tr("工程描述:"), edDescrip);
  basic->addRow(tr("缓冲区CRC:"), edBuffCRC);
  basic->addRow(tr("创建日期:"), edCreateTime);
  basic->addRow(tr("修改日期:"), edModifyTime);

  auto* secret = new QFormLayout(TabSheet2);
  edOldS = PasswordField(TabSheet2, "edOldS", 0);
  edS1 = PasswordField(TabSheet2, "edS1", kPasswordLength);
  edS2 = PasswordField(TabSheet2, "edS2", kPasswordLength);
  BtnModifySecret = NamedButton(TabSheet2, "BtnModifySecret", tr("修改密码"));
  secret->addRow(tr("原密码:"), edOldS);
  secret->addRow(tr("新密码(8个字符以内):"), edS1);
  secret->addRow(tr("再次输入新密码:"), edS2);
  auto* modifyRow = new QHBoxLayout;
  modifyRow->addStretch(1);
  modifyRow->addWidget(BtnModifySecret);
  secret->addRow(modifyRow);

  ckbProtect = new QCheckBox(tr("保护模式"), this);
  ckbProtect->setObjectName("ckbProtect");
  BtnOK = NamedButton(this, "BtnOK", tr("确 定"));
  BtnCancel = NamedButton(this, "BtnCancel", tr("取 消"));

  auto* column = new QVBoxLayout(this);
  column->addWidget(PageControl1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ckbProtect);
  bottom->addStretch(1);
  bottom->addWidget(BtnOK);
  bottom->addWidget(BtnCancel);
  column->addLayout(bottom);
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(ckbProtect, &QCheckBox::clicked, this, &TfrmProjectOption::ckbProtectClick);
  connect(BtnModifySecret, &QPushButton::clicked, this, &TfrmProjectOption::BtnModifySecretClick);
  connect(BtnOK, &QPushButton::clicked, this, &TfrmProjectOption::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmProjectOption::BtnCancelClick);
  PageControl1->setCurrentIndex(0);
}

void TfrmProjectOption::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmProjectOption::FormShow() {
  const ProjectStateGroup& project = *host_.project;
  edProjectName->setText(QString::fromStdString(host_.path));
  edProjectChip->setText(QString::fromStdString(host_.chipText));
  edBuffCRC->setText(QString::fromStdString(host_.crc));
  edCreateTime->setText(QString::fromStdString(GetFileDateText(host_.path, FileDateKind::Creation, true)));
  edModifyTime->setText(QString::fromStdString(GetFileDateText(host_.path, FileDateKind::LastWrite, true)));
  ckbProtect->setChecked(project.ProtectMode);
  edDescrip->setText(QString::fromStdString(project.ProjectDescription));
  BtnOK->setFocus();
}

void TfrmProjectOption::Tell(int message) {
  host_.prompt->Ask(Msg(S_Hint), Msg(static_cast<MsgId>(message)), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmProjectOption::ckbProtectClick() {
  if (ckbProtect->isChecked() && host_.project->ProjectKeyHash.empty()) {
    Tell(S_NoProtect);
    ckbProtect->setChecked(false);
  }
}

void TfrmProjectOption::BtnModifySecretClick() {
  ProjectStateGroup& project = *host_.project;
  if (!ProjectPasswordAccepts(project.ProjectKeyHash, edOldS->text().toStdString())) {
    edOldS->clear();
    Tell(S_WrongPassword);
    edOldS->setFocus();
    return;
  }
  if (edS1->text() != edS2->text()) {
    edS1->clear();
    edS2->clear();
    Tell(S_WrongTwoTimes);
    return;
  }
  const std::string typed = edS1->text().toStdString();
  project.ProjectKeyHash = typed.empty() ? std::string() : HashProjectPassword(typed);
  edOldS->clear();
  edS1->clear();
  edS2->clear();
  if (typed.empty()) ckbProtect->setChecked(false);
  if (host_.save && host_.save(host_.path)) Tell(S_ModifyOK);
}

void TfrmProjectOption::BtnOKClick() {
  ProjectStateGroup& project = *host_.project;
  const bool ticked = ckbProtect->isChecked();
  const ProjectLockState now = host_.lockState ? host_.lockState() : ProjectLockState{};
  if (project.ProtectMode) {
    const QString caption = QString::fromStdString(Msg(S_Project) + ": " + host_.path);
    if (!host_.askPassword || !host_.askPassword(caption)) {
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
  project.ProjectDescription = edDescrip->text().trimmed().toStdString();
  if (host_.save) static_cast<void>(host_.save(host_.path));
  accept();
}

void TfrmProjectOption::BtnCancelClick() { reject(); }

}  // namespace fb

#include "moc_frm_project_option.cpp"
