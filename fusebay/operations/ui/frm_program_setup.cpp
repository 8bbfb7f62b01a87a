#include "fusebay/operations/ui/frm_program_setup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "fusebay/common/messages.h"
#include "fusebay/controls/operation_names.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {

TfrmProgramSetup::TfrmProgramSetup(MainState& state, const CBasicInfo& chip, QWidget* parent)
    : QDialog(parent), state_(state), chip_(chip), offered_(AvailabilityFor(chip)) {
  setObjectName("frmProgramSetup");
  setWindowTitle(tr("设置"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  if (chip.RecommendVerify) ckbVerifyAft->setText(QString::fromStdString(Msg(S_RecommendVerify)));
  FillLists();
  ckbManualClick();
}

void TfrmProgramSetup::BuildControls() {
  auto* root = new QVBoxLayout(this);
  root->setSizeConstraint(QLayout::SetFixedSize);
  panels_ = new QStackedLayout;
  root->addLayout(panels_);

  pnlAuto = new QFrame(this);
  pnlAuto->setObjectName("pnlAuto");
  auto* autoLayout = new QVBoxLayout(pnlAuto);
  autoLayout->setContentsMargins(0, 0, 0, 0);
  GroupBox1 = new QGroupBox(tr("操作选择"), pnlAuto);
  GroupBox1->setObjectName("GroupBox1");
  autoLayout->addWidget(GroupBox1);
  auto box = [this](const char* name, const char* caption) {
    auto* b = new QCheckBox(tr(caption), GroupBox1);
    b->setObjectName(name);
    return b;
  };
  ckbEraseFir = box("ckbEraseFir", "编程前擦除芯片");
  ckbBlankFir = box("ckbBlankFir", "编程前查空芯片");
  ckbVerifyAft = box("ckbVerifyAft", "编程后校验芯片");
  ckbUnProtect = box("ckbUnProtect", "编程前解保护");
  ckbProtect = box("ckbProtect", "编程后加保护");
  ckbID = box("ckbID", "编程前检查芯片ID");
  panels_->addWidget(pnlAuto);

  pnlManul = new QFrame(this);
  pnlManul->setObjectName("pnlManul");
  auto* manual = new QHBoxLayout(pnlManul);
  manual->setContentsMargins(0, 6, 0, 0);
  listSource = new QListWidget(pnlManul);
  listSource->setObjectName("listSource");
  listDest = new QListWidget(pnlManul);
  listDest->setObjectName("listDest");
  for (QListWidget* list : {listSource, listDest}) list->setFixedSize(130, 180);
  auto* buttons = new QVBoxLayout;
  auto button = [this, buttons](const char* name, const char* caption) {
    auto* b = new QPushButton(tr(caption), pnlManul);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  BtnAdd = button("BtnAdd", "增加");
  BtnDelete = button("BtnDelete", "删除");
  BtnClear = button("BtnClear", "清空");
  buttons->addStretch();
  manual->addWidget(listSource);
  manual->addLayout(buttons);
  manual->addWidget(listDest);
  panels_->addWidget(pnlManul);

  auto* bottom = new QHBoxLayout;
  ckbManual = new QCheckBox(tr("切换为手工设置模式"), this);
  ckbManual->setObjectName("ckbManual");
  BtnSet = new QPushButton(tr("设 定"), this);
  BtnSet->setObjectName("BtnSet");
  BtnSet->setDefault(true);
  BtnCancel = new QPushButton(tr("取 消"), this);
  BtnCancel->setObjectName("BtnCancel");
  BtnCancel->setAutoDefault(false);
  bottom->addWidget(ckbManual);
  bottom->addStretch();
  bottom->addWidget(BtnSet);
  bottom->addWidget(BtnCancel);
  root->addLayout(bottom);

  // toggled, not clicked: a restored state switches the panels too.
  connect(ckbManual, &QCheckBox::toggled, this, &TfrmProgramSetup::ckbManualClick);
  connect(BtnAdd, &QPushButton::clicked, this, &TfrmProgramSetup::BtnAddClick);
  connect(listSource, &QListWidget::itemDoubleClicked, this, &TfrmProgramSetup::BtnAddClick);
  connect(BtnDelete, &QPushButton::clicked, this, &TfrmProgramSetup::BtnDeleteClick);
  connect(BtnClear, &QPushButton::clicked, this, &TfrmProgramSetup::BtnClearClick);
  connect(BtnSet, &QPushButton::clicked, this, &TfrmProgramSetup::BtnSetClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmProgramSetup::FillLists() {
  listSource->clear();
  listDest->clear();
  // Each operation's box; Program has none.
  const std::pair<OperationCode, QCheckBox*> boxes[] = {
      {opUnProtect, ckbUnProtect}, {opErase, ckbEraseFir}, {opReadId, ckbID},
      {opBlank, ckbBlankFir},      {opVerify, ckbVerifyAft}, {opProtect, ckbProtect},
  };
  auto boxOf = [&](OperationCode code) -> QCheckBox* {
    for (const auto& [c, box] : boxes)
      if (c == code) return box;
    return nullptr;
  };
  for (const auto& b : boxes) b.second->hide();
  auto* layout = new QVBoxLayout;
  QWidget* previous = nullptr;
  for (OperationCode code : OfferedOperations(offered_, state_.ChipOptions.EraseBeforeID)) {
    listSource->addItem(QString::fromStdString(OperationNames()[code]));
    QCheckBox* box = boxOf(code);
    if (!box) continue;
    box->show();
    layout->addWidget(box);
    if (previous) setTabOrder(previous, box);
    previous = box;
  }
  layout->addStretch();
  delete GroupBox1->layout();
  GroupBox1->setLayout(layout);

  for (const std::string& name : ListNames(state_.OperationList))
    listDest->addItem(QString::fromStdString(name));
  UpdateAddButton();
}

void TfrmProgramSetup::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmProgramSetup::FormShow() {
  BtnSet->setFocus();
  // These chips are always erased before they are programmed.
  if (chip_.Rules.MotorolaMcu()) {
    ckbEraseFir->setChecked(true);
    ckbEraseFir->setEnabled(false);
  }
}

void TfrmProgramSetup::ckbManualClick() {
  panels_->setCurrentWidget(ckbManual->isChecked() ? pnlManul : pnlAuto);
}

void TfrmProgramSetup::UpdateAddButton() { BtnAdd->setEnabled(OperationListHasRoom(*listDest)); }

void TfrmProgramSetup::BtnAddClick() {
  AddChosenOperation(*listSource, *listDest);
  UpdateAddButton();
}

void TfrmProgramSetup::BtnDeleteClick() {
  DeleteChosenOperation(*listDest);
  UpdateAddButton();
}

void TfrmProgramSetup::BtnClearClick() {
  listDest->clear();
  UpdateAddButton();
}

OperationCodes TfrmProgramSetup::ComposeAutoList() const {
  return ::fb::ComposeAutoList({.program = true,
                                .unProtect = ckbUnProtect->isChecked(),
                                .erase = ckbEraseFir->isChecked(),
                                .readId = ckbID->isChecked(),
                                .blank = ckbBlankFir->isChecked(),
                                .verify = ckbVerifyAft->isChecked(),
                                .protect = ckbProtect->isChecked()},
                               state_.ChipOptions.EraseBeforeID);
}

OperationCodes TfrmProgramSetup::ComposeManualList() const {
  return ::fb::ComposeManualList(ListedOperations(*listDest));
}

void TfrmProgramSetup::BtnSetClick() {
  state_.OperationList = ckbManual->isChecked() ? ComposeManualList() : ComposeAutoList();
  accept();
}

bool RunProgramSetup(QWidget* parent, const std::string& caption, MainState& state, const CBasicInfo& chip,
                     tgFormOption& record) {
  TfrmProgramSetup dialog(state, chip, parent);
  if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
  LoadFormOption(dialog, record);
  if (dialog.exec() != QDialog::Accepted) return false;
  SaveFormOption(dialog, record);
  return true;
}

}  // namespace fb

#include "moc_frm_program_setup.cpp"
