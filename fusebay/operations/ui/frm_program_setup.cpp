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
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_info.h"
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
  GroupBox1 = editor_.BuildBoxes(*pnlAuto);
  autoLayout->addWidget(GroupBox1);
  const OperationListEditor::Boxes& boxes = editor_.Box();
  ckbEraseFir = boxes.ckbEraseFir;
  ckbBlankFir = boxes.ckbBlankFir;
  ckbVerifyAft = boxes.ckbVerifyAft;
  ckbUnProtect = boxes.ckbUnProtect;
  ckbProtect = boxes.ckbProtect;
  ckbID = boxes.ckbID;
  panels_->addWidget(pnlAuto);

  pnlManul = new QFrame(this);
  pnlManul->setObjectName("pnlManul");
  QHBoxLayout* manual = editor_.BuildLists(*pnlManul, QSize(130, 180));
  manual->setContentsMargins(0, 6, 0, 0);
  pnlManul->setLayout(manual);
  listSource = pnlManul->findChild<QListWidget*>("listSource");
  listDest = pnlManul->findChild<QListWidget*>("listDest");
  BtnAdd = pnlManul->findChild<QPushButton*>("BtnAdd");
  BtnDelete = pnlManul->findChild<QPushButton*>("BtnDelete");
  BtnClear = pnlManul->findChild<QPushButton*>("BtnClear");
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
  connect(BtnSet, &QPushButton::clicked, this, &TfrmProgramSetup::BtnSetClick);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmProgramSetup::FillLists() {
  editor_.Show(OfferedOperations(offered_, state_.ChipOptions.EraseBeforeID), state_.OperationList);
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

void TfrmProgramSetup::BtnAddClick() { editor_.Add(); }

void TfrmProgramSetup::BtnDeleteClick() { editor_.Delete(); }

void TfrmProgramSetup::BtnClearClick() { editor_.Clear(); }

OperationCodes TfrmProgramSetup::ComposeAutoList() const {
  return editor_.AutoList(state_.ChipOptions.EraseBeforeID);
}

OperationCodes TfrmProgramSetup::ComposeManualList() const { return editor_.ManualList(); }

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
