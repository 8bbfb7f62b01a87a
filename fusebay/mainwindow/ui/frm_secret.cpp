/*
 * Collects a project's description, an optional new password and an optional external data source,
 * and writes them straight into the project state that the host points to. Showing the dialog
 * resets the fields, and OK checks them in turn: matching passwords, a chosen source, a source
 * that loads. The project is changed after the last check has passed, so a refused OK leaves it as
 * it was. The password goes into the project as a hash, and both password fields are emptied when
 * the dialog is accepted or cancelled through its button.
 */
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
#include "base/messages.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/ui/frm_input_secret.h"
#include "fusebay/projects/project_key.h"

namespace fb {

// The project and prompt pointers are used without a null test and must stay valid as long as the
// dialog; the two source callbacks may be left empty.
TfrmSecret::TfrmSecret(SecretHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
  SetupUi();
}

void TfrmSecret::SetupUi() {
  setObjectName("frmSecret");
  setWindowTitle(tr("工程信息"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
  };
  ui_.Label1 = NamedLabel(this, "Label1", tr("工程描述(20个字符以内):"));
  ui_.edD = edit("edD");
  ui_.edD->setMaxLength(kDescriptionLength);
  ui_.Label2 = NamedLabel(this, "Label2", tr("输入密码(8个字符以内):"));
  ui_.edS1 = edit("edS1");
  MakePasswordField(ui_.edS1, kPasswordLength);
  ui_.Label3 = NamedLabel(this, "Label3", tr("再次输入密码:"));
  ui_.edS2 = edit("edS2");
  MakePasswordField(ui_.edS2, kPasswordLength);
  ui_.ckbUseExDS = new QCheckBox(tr("指定外部数据源"), this);
  ui_.ckbUseExDS->setObjectName("ckbUseExDS");
  ui_.Label4 = NamedLabel(this, "Label4", tr("外部数据源接口文件:"));
  ui_.cmbExDS = new QComboBox(this);
  ui_.cmbExDS->setObjectName("cmbExDS");
  ui_.cmbExDS->setEditable(false);
  ui_.cmbExDS->installEventFilter(this);
  ui_.Label5 = NamedLabel(this, "Label5", tr("(请将接口文件拷贝至\\ExternDataSource目录)"));
  ui_.BtnSet = NamedButton(this, "BtnSet", tr("确 定"));
  ui_.BtnCancel = NamedButton(this, "BtnCancel", tr("取 消"));

  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(ui_.Label1, 0, 0);
  grid->addWidget(ui_.edD, 0, 1);
  grid->addWidget(ui_.Label2, 1, 0);
  grid->addWidget(ui_.edS1, 1, 1);
  grid->addWidget(ui_.Label3, 2, 0);
  grid->addWidget(ui_.edS2, 2, 1);
  grid->addWidget(ui_.ckbUseExDS, 3, 0, 1, 2);
  grid->addWidget(ui_.Label4, 4, 0);
  grid->addWidget(ui_.cmbExDS, 4, 1);
  grid->addWidget(ui_.Label5, 5, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  column->addLayout(ButtonRow(ui_.BtnSet, ui_.BtnCancel));
  column->setSizeConstraint(QLayout::SetFixedSize);

  connect(ui_.BtnSet, &QPushButton::clicked, this, &TfrmSecret::BtnSetClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmSecret::BtnCancelClick);
  connect(ui_.ckbUseExDS, &QCheckBox::toggled, this, &TfrmSecret::ckbUseExDSClick);
}

void TfrmSecret::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Resetting the form on those would wipe what the user has typed.
  if (!event->spontaneous()) FormShow();
}

void TfrmSecret::FormShow() {
  ui_.edS1->clear();
  ui_.edS2->clear();
  ui_.ckbUseExDS->setChecked(false);
  // Called directly because toggled is emitted on a change alone: a box that was already clear
  // would send no signal, and the list would stay enabled.
  ckbUseExDSClick();
  const std::string& description = host_.project->ProjectDescription;
  if (description.empty()) {
    ui_.edD->setFocus();
  } else {
    ui_.edD->setText(QString::fromStdString(description));
    ui_.edS1->setFocus();
  }
}

bool TfrmSecret::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == ui_.edD || watched == ui_.edS1 || watched == ui_.edS2)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter in one of the three edits acts as OK. Returning true consumes the key, so it does not
    // travel on to the dialog and press a default button as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      BtnSetClick();
      return true;
    }
  }
  // The list is refilled each time it gains the focus, so libraries copied in while the dialog is
  // open show up. The event is still passed on, as the combo box needs it.
  if (watched == ui_.cmbExDS && event->type() == QEvent::FocusIn) cmbExDSEnter();
  return QDialog::eventFilter(watched, event);
}

void TfrmSecret::ckbUseExDSClick() { ui_.cmbExDS->setEnabled(ui_.ckbUseExDS->isChecked()); }

void TfrmSecret::cmbExDSEnter() {
  // Only names: a library runs code when it is loaded, so only the chosen one is, on OK.
  const QString chosen = ui_.cmbExDS->currentText();
  // The chosen name was saved above because clear drops it. Filling an empty combo box selects its
  // first entry, which stays selected if nothing was chosen before.
  ui_.cmbExDS->clear();
  if (host_.listSources)
    for (const std::string& name : host_.listSources()) ui_.cmbExDS->addItem(QString::fromStdString(name));
  // A name that has gone from the folder gives index -1, which leaves nothing selected;
  // BtnSetClick then refuses to go on.
  if (!chosen.isEmpty()) ui_.cmbExDS->setCurrentIndex(ui_.cmbExDS->findText(chosen));
}

void TfrmSecret::Tell(int message) {
  host_.prompt->Ask(Msg(S_Hint), Msg(static_cast<MsgId>(message)), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmSecret::BtnSetClick() {
  // Two empty fields also match, which is how a project is given no password.
  if (ui_.edS1->text() != ui_.edS2->text()) {
    Tell(S_WrongTwoTimes);
    ui_.edS1->clear();
    ui_.edS2->clear();
    ui_.edS1->setFocus();
    return;
  }
  const bool useExtern = ui_.ckbUseExDS->isChecked();
  const std::string source = ui_.cmbExDS->currentText().toStdString();
  if (useExtern && (ui_.cmbExDS->currentIndex() < 0 || source.empty())) {
    Tell(S_NoExternDS);
    ui_.cmbExDS->setFocus();
    return;
  }
  // The load comes last among the checks because it takes effect at once, and before the project
  // is written so that a failure changes nothing there. A missing callback counts as a failure;
  // with the box clear nothing is loaded.
  if (useExtern && (!host_.loadSource || !host_.loadSource(source))) {
    ui_.cmbExDS->setFocus();
    return;
  }
  ProjectStateGroup& project = *host_.project;
  const std::string typed = ui_.edS1->text().toStdString();
  // No password is stored as an empty hash, not as the hash of an empty text, so the two cases
  // stay distinguishable.
  project.ProjectKeyHash = typed.empty() ? std::string() : HashProjectPassword(typed);
  ui_.edS1->clear();
  ui_.edS2->clear();
  project.ProjectDescription = ui_.edD->text().trimmed().toStdString();
  project.UseExternData = useExtern;
  // Without an external source the earlier name is kept; UseExternData tells whether it counts.
  if (useExtern) project.ExternDataName = source;
  accept();
}

void TfrmSecret::BtnCancelClick() {
  // Cancelling also drops the project's password hash, while the description and the data source
  // keep their values.
  host_.project->ProjectKeyHash.clear();
  ui_.edS1->clear();
  ui_.edS2->clear();
  reject();
}

}  // namespace fb

#include "moc_frm_secret.cpp"
