/*
 * Lets the user choose the operations of a programming run, on two panels over one list editor:
 * tick boxes, or a list built by hand. The constructor works out what the chip offers, builds both
 * panels and fills them from the state's current list. The manual tick decides which panel is in
 * view and which one Set reads. RunProgramSetup restores the remembered control states before the
 * dialog is shown and saves them only after Set.
 */
#include "fusebay/operations/ui/frm_program_setup.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "base/messages.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {

// Both state and chip are kept as references, so they must outlive the dialog.
TfrmProgramSetup::TfrmProgramSetup(MainState& state, const CBasicInfo& chip, QWidget* parent)
    : QDialog(parent), state_(state), chip_(chip), offered_(AvailabilityFor(chip)) {
  setObjectName("frmProgramSetup");
  setWindowTitle(tr("设置"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  // The editor's box exists only after BuildControls, so its caption is replaced here.
  if (chip.RecommendVerify) editor_.Box().ckbVerifyAft->setText(QString::fromStdString(Msg(S_RecommendVerify)));
  FillLists();
  // A fresh box emits no toggled signal, so the first panel is chosen by a direct call.
  ckbManualClick();
}

void TfrmProgramSetup::BuildControls() {
  auto* root = new QVBoxLayout(this);
  // The dialog keeps to its size hint. The stacked layout's hint covers both panels, so switching
  // between them does not resize the window.
  root->setSizeConstraint(QLayout::SetFixedSize);
  panels_ = new QStackedLayout;
  root->addLayout(panels_);

  ui_.pnlAuto = new QFrame(this);
  ui_.pnlAuto->setObjectName("pnlAuto");
  auto* autoLayout = new QVBoxLayout(ui_.pnlAuto);
  autoLayout->setContentsMargins(0, 0, 0, 0);
  autoLayout->addWidget(editor_.BuildBoxes(*ui_.pnlAuto));
  panels_->addWidget(ui_.pnlAuto);

  ui_.pnlManul = new QFrame(this);
  ui_.pnlManul->setObjectName("pnlManul");
  QHBoxLayout* manual = editor_.BuildLists(*ui_.pnlManul, QSize(130, 180));
  manual->setContentsMargins(0, 6, 0, 0);
  ui_.pnlManul->setLayout(manual);
  panels_->addWidget(ui_.pnlManul);

  auto* bottom = new QHBoxLayout;
  ui_.ckbManual = new QCheckBox(tr("切换为手工设置模式"), this);
  ui_.ckbManual->setObjectName("ckbManual");
  ui_.BtnSet = new QPushButton(tr("设 定"), this);
  ui_.BtnSet->setObjectName("BtnSet");
  ui_.BtnSet->setDefault(true);
  ui_.BtnCancel = new QPushButton(tr("取 消"), this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  ui_.BtnCancel->setAutoDefault(false);
  bottom->addWidget(ui_.ckbManual);
  bottom->addStretch();
  bottom->addWidget(ui_.BtnSet);
  bottom->addWidget(ui_.BtnCancel);
  root->addLayout(bottom);

  // toggled, not clicked: a restored state switches the panels too.
  connect(ui_.ckbManual, &QCheckBox::toggled, this, &TfrmProgramSetup::ckbManualClick);
  connect(ui_.BtnSet, &QPushButton::clicked, this, &TfrmProgramSetup::BtnSetClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmProgramSetup::FillLists() {
  editor_.Show(OfferedOperations(offered_, state_.ChipOptions.EraseBeforeID), state_.OperationList);
}

void TfrmProgramSetup::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for instance after minimising, and must
  // not move the focus again.
  if (!event->spontaneous()) FormShow();
}

void TfrmProgramSetup::FormShow() {
  ui_.BtnSet->setFocus();
  // These chips are always erased before they are programmed.
  if (chip_.Rules.MotorolaMcu()) {
    // This runs at showing, after RunProgramSetup has loaded the record, so a remembered untick
    // cannot win.
    editor_.Box().ckbEraseFir->setChecked(true);
    editor_.Box().ckbEraseFir->setEnabled(false);
  }
}

void TfrmProgramSetup::ckbManualClick() {
  panels_->setCurrentWidget(ui_.ckbManual->isChecked() ? ui_.pnlManul : ui_.pnlAuto);
}

void TfrmProgramSetup::BtnAddClick() { editor_.Add(); }

void TfrmProgramSetup::BtnDeleteClick() { editor_.Delete(); }

void TfrmProgramSetup::BtnClearClick() { editor_.Clear(); }

OperationCodes TfrmProgramSetup::ComposeAutoList() const {
  return editor_.AutoList(state_.ChipOptions.EraseBeforeID);
}

OperationCodes TfrmProgramSetup::ComposeManualList() const { return editor_.ManualList(); }

void TfrmProgramSetup::BtnSetClick() {
  // Only the panel in view counts; whatever was set on the other one is dropped.
  state_.OperationList = ui_.ckbManual->isChecked() ? ComposeManualList() : ComposeAutoList();
  accept();
}

bool RunProgramSetup(QWidget* parent, const std::string& caption, MainState& state, const CBasicInfo& chip,
                     tgFormOption& record) {
  TfrmProgramSetup dialog(state, chip, parent);
  if (!caption.empty()) dialog.setWindowTitle(QString::fromStdString(caption));
  // Loading before exec lets a restored manual tick switch the panel before the user sees the
  // dialog.
  LoadFormOption(dialog, record);
  if (dialog.exec() != QDialog::Accepted) return false;
  SaveFormOption(dialog, record);
  return true;
}

}  // namespace fb

#include "moc_frm_program_setup.cpp"
