#include "fusebay/mainwindow/ui/frm_secret.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/common/main_state.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/projects/project_key.h"

namespace fb {

TfrmSecret::TfrmSecret(SecretHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
  setObjectName("frmSecret");
  setWindowTitle(tr("工程信息"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
  };
  Label1 = NamedLabel(this, "Label1", tr("工程描述(20个字符以内):"));
  edD = edit("edD");
  edD->setMaxLength(kDescriptionLength);
  Label2 = NamedLabel(this, "Label2", tr("输入密码(8个字符以内):"));
  edS1 = edit("edS1");
  MakePasswordField(edS1, kPasswordLength);
  Label3 = NamedLabel(this, "Label3", tr("再次输入密码:"));
  edS2 = edit("edS2");
  MakePasswordField(edS2, kPasswordLength);
  ckbUseExDS = new QCheckBox(tr("指定外部数据源"), this);
  ckbUseExDS->setObjectName("ckbUseExDS");
  Label4 = NamedLabel(this, "Label4", tr("外部数据源接口文件:"));
  cmbExDS = new QComboBox(this);
  cmbExDS->setObjectName("cmbExDS");
  cmbExDS->setEditable(false);
  cmbExDS->installEventFilter(this);
  Label5 = NamedLabel(this, "Label5", tr("(请将接口文件拷贝至\\ExternDataSource目录)"));
  BtnSet = NamedButton(this, "BtnSet", tr("确 定"));
  BtnCancel = NamedButton(this, "BtnCancel", tr("取 消"));

  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(edD, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(edS1, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(edS2, 2, 1);
  grid->addWidget(ckbUseExDS, 3, 0, 1, 2);
  grid->addWidget(Label4, 4, 0);
  grid->addWidget(cmbExDS, 4, 1);
  grid->addWidget(Label5, 5, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  column->addLayout(ButtonRow(BtnSet, BtnCancel));
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(BtnSet, &QPushButton::clicked, this, &TfrmSecret::BtnSetClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmSecret::BtnCancelClick);
  connect(ckbUseExDS, &QCheckBox::toggled, this, &TfrmSecret::ckbUseExDSClick);
}

void TfrmSecret::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmSecret::FormShow() {
  edS1->clear();
  edS2->clear();
  ckbUseExDS->setChecked(false);
  ckbUseExDSClick();
  const std::string& description = host_.project->ProjectDescription;
  if (description.empty()) {
    edD->setFocus();
  } else {
    edD->setText(QString::fromStdString(description));
    edS1->setFocus();
  }
}

bool TfrmSecret::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == edD || watched == edS1 || watched == edS2)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BtnSetClick();
      return true;
    }
  }
  if (watched == cmbExDS && event->type() == QEvent::FocusIn) cmbExDSEnter();
  return QDialog::eventFilter(watched, event);
}

void TfrmSecret::ckbUseExDSClick() { cmbExDS->setEnabled(ckbUseExDS->isChecked()); }

void TfrmSecret::cmbExDSEnter() {
  // Only names: a library runs code when it is loaded, so only the chosen one is, on OK.
  const QString chosen = cmbExDS->currentText();
  cmbExDS->clear();
  if (host_.listSources)
    for (const std::string& name : host_.listSources()) cmbExDS->addItem(QString::fromStdString(name));
  if (!chosen.isEmpty()) cmbExDS->setCurrentIndex(cmbExDS->findText(chosen));
}

void TfrmSecret::Tell(int message) {
  host_.prompt->Ask(Msg(S_Hint), Msg(static_cast<MsgId>(message)), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmSecret::BtnSetClick() {
  if (edS1->text() != edS2->text()) {
    Tell(S_WrongTwoTimes);
    edS1->clear();
    edS2->clear();
    edS1->setFocus();
    return;
  }
  const bool useExtern = ckbUseExDS->isChecked();
  const std::string source = cmbExDS->currentText().toStdString();
  if (useExtern && (cmbExDS->currentIndex() < 0 || source.empty())) {
    Tell(S_NoExternDS);
    cmbExDS->setFocus();
    return;
  }
  if (useExtern && (!host_.loadSource || !host_.loadSource(source))) {
    cmbExDS->setFocus();
    return;
  }
  ProjectStateGroup& project = *host_.project;
  const std::string typed = edS1->text().toStdString();
  project.ProjectKeyHash = typed.empty() ? std::string() : HashProjectPassword(typed);
  edS1->clear();
  edS2->clear();
  project.ProjectDescription = edD->text().trimmed().toStdString();
  project.UseExternData = useExtern;
  if (useExtern) project.ExternDataName = source;
  accept();
}

void TfrmSecret::BtnCancelClick() {
  host_.project->ProjectKeyHash.clear();
  edS1->clear();
  edS2->clear();
  reject();
}

}  // namespace fb

#include "moc_frm_secret.cpp"
