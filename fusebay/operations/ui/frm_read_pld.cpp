#include "fusebay/operations/ui/frm_read_pld.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/ui/address_edit_keys.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {
namespace {

constexpr int kTagRead = 82, kTagBlank = 66, kTagVerify = 86;

}  // namespace

TfrmReadPLD::TfrmReadPLD(const PldDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, kPldCloseRules, parent), host_(host) {
  setObjectName("frmReadPLD");
  setWindowTitle(QStringLiteral("frmReadPLD"));
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  run_ = std::make_unique<CPldReadRun>(PldReadLinks{.app = *host_.app,
                                                    .comm = *host_.comm,
                                                    .fuses = *host_.fuses,
                                                    .buffer = *host_.buffer,
                                                    .hintBar = *HintBar1,
                                                    .gauge = ProgressBar});
  FormCreate();
}

TfrmReadPLD::~TfrmReadPLD() = default;

int TfrmReadPLD::Tag() const { return property("Tag").toInt(); }

PldReadMode TfrmReadPLD::Mode() const {
  switch (Tag()) {
    case kTagBlank: return PldReadMode::Blank;
    case kTagVerify: return PldReadMode::Verify;
    default: return PldReadMode::Read;
  }
}

FormOptionIndex TfrmReadPLD::RecordOfMode() const {
  switch (Mode()) {
    case PldReadMode::Blank: return foBlankPLD;
    case PldReadMode::Verify: return foVerifyPLD;
    case PldReadMode::Read: break;
  }
  return foReadPLD;
}

void TfrmReadPLD::BuildControls() {
  const OperationForm form = BuildOperationForm({.run = {"BtnRead", "读 取"}, .exit = {"BtnCancel", "退 出"}},
                                                [this] { return FormContent{.layout = BuildChoices()}; });
  ImageBeep = form.soundPicture;
  ckbSound = form.soundBox;
  ProgressBar = form.progressBar;
  BtnRead = form.run;
  BtnCancel = form.exit;
  HintBar1 = form.hintBar;
  connect(BtnRead, &QPushButton::clicked, this, &TfrmReadPLD::BtnReadClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmReadPLD::BtnCloseClick);
  resize(431, 291);
}

QLayout* TfrmReadPLD::BuildChoices() {
  GroupBox = new QGroupBox(tr("读取内容"), this);
  GroupBox->setObjectName("GroupBox");
  ckbCode = new QCheckBox(tr("程序代码区"), GroupBox);
  ckbCode->setObjectName("ckbCode");
  ckbCode->setChecked(true);
  connect(ckbCode, &QCheckBox::clicked, this, &TfrmReadPLD::ckbCodeClick);
  Label1 = new QLabel(tr("起始地址："), GroupBox);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(tr("终止地址："), GroupBox);
  Label2->setObjectName("Label2");
  auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), GroupBox);
    e->setObjectName(name);
    e->setMaxLength(6);
    e->setMinimumWidth(80);
    e->installEventFilter(this);
    return e;
  };
  edBgnAdr = edit("edBgnAdr", "000");
  edEndAdr = edit("edEndAdr", "");
  ckbParameter1 = new QCheckBox(tr("加密芯片"), GroupBox);
  ckbParameter1->setObjectName("ckbParameter1");
  ckbParameter1->hide();
  auto* range = new QGridLayout(GroupBox);
  range->addWidget(ckbCode, 0, 0);
  range->addWidget(Label1, 0, 1);
  range->addWidget(edBgnAdr, 0, 2);
  range->addWidget(ckbParameter1, 1, 0);
  range->addWidget(Label2, 1, 1);
  range->addWidget(edEndAdr, 1, 2);
  range->setColumnStretch(0, 1);

  Panel = new QWidget(this);
  Panel->setObjectName("Panel");
  chkOverClose = new QCheckBox(tr("完成后并闭对话框"), Panel);
  chkOverClose->setObjectName("chkOverClose");
  ckbReadID = new QCheckBox(tr("检查芯片ID是否合法"), Panel);
  ckbReadID->setObjectName("ckbReadID");
  ckbReadID->hide();
  auto* panel = new QVBoxLayout(Panel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(chkOverClose);
  panel->addWidget(ckbReadID);

  auto* left = new QVBoxLayout;
  left->addWidget(GroupBox);
  left->addWidget(Panel);
  return left;
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmReadPLD::FormCreate() { run_->InitRowGeometry(); }

void TfrmReadPLD::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmReadPLD::FormShow() {
  const CBasicInfo& chip = *host_.chip;
  edBgnAdr->setText(QStringLiteral("0000"));
  edEndAdr->setText(QString::number(std::int64_t{chip.Zone[0].Size} + chip.Zone[1].Size - 1));
  edBgnAdr->setEnabled(false);
  edEndAdr->setEnabled(false);
  if (chip.Rules.Has(ChipRule::Epm3032a)) ckbParameter1->show();
  switch (Mode()) {
    case PldReadMode::Blank:
      GroupBox->setTitle(Q(Msg(S_BlankRange)));
      setWindowTitle(Q(Msg(S_BlankCaption)));
      BtnRead->setText(Q(Msg(S_BlankCaption)));
      break;
    case PldReadMode::Read:
      GroupBox->setTitle(Q(Msg(S_ReadRange)));
      setWindowTitle(Q(Msg(S_ReadCaption)));
      BtnRead->setText(Q(Msg(S_ReadCaption)));
      ckbParameter1->setChecked(true);
      break;
    case PldReadMode::Verify:
      GroupBox->setTitle(Q(Msg(S_VerifyRange)));
      setWindowTitle(Q(Msg(S_VerifyCaption)));
      BtnRead->setText(Q(Msg(S_VerifyCaption)));
      break;
  }
  if (chip.Opcode[kOpReadId] > 0) {
    ckbReadID->show();
    ckbReadID->setChecked(true);
  }
  run_->SetZoneRanges();
  ShowOperationLine();
  ShowBeepImage();
  BtnRead->setFocus();
  KeepSoundBoxOutOfView(*ckbSound);
}

void TfrmReadPLD::ShowOperationLine() {
  HintBar1->Clear();
  switch (Mode()) {
    case PldReadMode::Blank: HintBar1->AddString(CategoryLine(kCategoryOperation, "Blank")); break;
    case PldReadMode::Read: HintBar1->AddString(CategoryLine(kCategoryOperation, "Read ")); break;
    case PldReadMode::Verify: HintBar1->AddString(CategoryLine(kCategoryOperation, "Verify")); break;
  }
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmReadPLD::BtnReadClick() {
  if (Running()) return;
  PldReadSettings s;
  s.mode = Mode();
  s.code = ckbCode->isChecked();
  s.readId = ckbReadID->isChecked() && ckbReadID->isVisibleTo(this);
  s.securityByte = ckbParameter1->isChecked() && ckbParameter1->isVisibleTo(this);
  s.sound = ckbSound->isChecked();
  GroupBox->setEnabled(false);
  Panel->setEnabled(false);
  BtnRead->setEnabled(false);
  EroTimer.Stop();
  ProgressBar->SetProgress(0);
  PldReadOutcome outcome;
  {
    RunScope scope(*this);
    outcome = run_->Run(s);
  }
  BtnRead->setEnabled(true);
  BtnRead->setFocus();
  GroupBox->setEnabled(true);
  Panel->setEnabled(true);
  if (outcome.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  RunEnded();
}

// --- other handlers ------------------------------------------------------------------------------

void TfrmReadPLD::BtnCloseClick() {
  EroTimer.Stop();
  run_->Cancelled = true;
  // During a run the pass stops at its next row; the run button comes back when it has.
  if (!Running()) reject();
}

void TfrmReadPLD::ckbCodeClick() {
  const bool on = ckbCode->isChecked();
  edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  edEndAdr->setEnabled(on);
}

bool TfrmReadPLD::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*edBgnAdr, *edEndAdr, watched, *static_cast<QKeyEvent*>(event), *BtnRead))
    return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_read_pld.cpp"
