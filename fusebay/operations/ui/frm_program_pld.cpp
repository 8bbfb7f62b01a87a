#include "fusebay/operations/ui/frm_program_pld.h"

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

TfrmProgramPLD::TfrmProgramPLD(const PldDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, kPldCloseRules, parent), host_(host) {
  setObjectName("frmProgramPLD");
  setWindowTitle(tr("编程"));
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
}

TfrmProgramPLD::~TfrmProgramPLD() = default;

void TfrmProgramPLD::BuildControls() {
  const OperationForm form =
      BuildOperationForm({.run = {"BtnProgram", "编 程"}, .exit = {"BtnCancel", "退 出"}}, [this] {
        QWidget* choices = BuildChoices();
        return FormContent{.widget = choices, .rowLead = BuildCounter()};
      });
  ImageBeep = form.soundPicture;
  ckbSound = form.soundBox;
  ProgressBar = form.progressBar;
  BtnProgram = form.run;
  BtnCancel = form.exit;
  HintBar1 = form.hintBar;
  connect(BtnProgram, &QPushButton::clicked, this, &TfrmProgramPLD::BtnProgramClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmProgramPLD::BtnCloseClick);
  resize(433, 298);
}

QWidget* TfrmProgramPLD::BuildChoices() {
  pnlProgram = new QWidget(this);
  pnlProgram->setObjectName("pnlProgram");
  Panel = new QWidget(pnlProgram);
  Panel->setObjectName("Panel");
  auto step = [this](const char* name, const char* caption) {
    auto* b = new QCheckBox(tr(caption), Panel);
    b->setObjectName(name);
    connect(b, &QCheckBox::clicked, this, &TfrmProgramPLD::ShowOperationLine);
    return b;
  };
  ckbEraseFir = step("ckbEraseFir", "编程前擦除");
  ckbBeforeBlank = step("ckbBeforeBlank", "编程前查空");
  ckbVerifyAft = step("ckbVerifyAft", "编程后校验");
  auto* steps = new QVBoxLayout(Panel);
  steps->addWidget(ckbEraseFir);
  steps->addWidget(ckbBeforeBlank);
  steps->addWidget(ckbVerifyAft);
  steps->addStretch();

  GroupBox = new QGroupBox(tr("编程范围"), pnlProgram);
  GroupBox->setObjectName("GroupBox");
  ckbCode = new QCheckBox(tr("程序代码区"), GroupBox);
  ckbCode->setObjectName("ckbCode");
  ckbCode->setChecked(true);
  connect(ckbCode, &QCheckBox::clicked, this, &TfrmProgramPLD::ckbCodeClick);
  ckbParameter1 = new QCheckBox(tr("加密芯片"), GroupBox);
  ckbParameter1->setObjectName("ckbParameter1");
  ckbParameter1->setProperty("Tag", 1);
  ckbParameter1->setToolTip(tr("当编程时勾选此项，则加密该芯片"));
  ckbParameter1->setProperty("Hint", ckbParameter1->toolTip());
  Label1 = new QLabel(tr("起始地址："), GroupBox);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(tr("终止地址："), GroupBox);
  Label2->setObjectName("Label2");
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(GroupBox);
    e->setObjectName(name);
    e->setMaxLength(6);
    e->setMinimumWidth(80);
    e->installEventFilter(this);
    return e;
  };
  edBgnAdr = edit("edBgnAdr");
  edEndAdr = edit("edEndAdr");
  auto* range = new QGridLayout(GroupBox);
  range->addWidget(ckbCode, 0, 0);
  range->addWidget(Label1, 0, 1);
  range->addWidget(edBgnAdr, 0, 2);
  range->addWidget(ckbParameter1, 1, 0);
  range->addWidget(Label2, 1, 1);
  range->addWidget(edEndAdr, 1, 2);
  range->setColumnStretch(0, 1);

  ckbReadID = new QCheckBox(tr("检查芯片ID是否合法"), pnlProgram);
  ckbReadID->setObjectName("ckbReadID");
  ckbReadID->hide();
  auto* choices = new QGridLayout(pnlProgram);
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addWidget(Panel, 0, 0);
  choices->addWidget(GroupBox, 0, 1);
  choices->addWidget(ckbReadID, 1, 0, 1, 2);
  choices->setColumnStretch(1, 1);

  return pnlProgram;
}

// The count of chips programmed while the dialog is open, underlined.
QWidget* TfrmProgramPLD::BuildCounter() {
  pnlCNT = new QWidget(this);
  pnlCNT->setObjectName("pnlCNT");
  auto* underline = new UnderlineBox(pnlCNT);
  underline->setObjectName("PaintBox1");
  Label3 = new QLabel(tr("已编程: "), underline);
  Label3->setObjectName("Label3");
  edCNT = new QLineEdit(QStringLiteral("0"), underline);
  edCNT->setObjectName("edCNT");
  edCNT->setFrame(false);
  edCNT->setMaxLength(8);
  edCNT->setMinimumWidth(70);
  auto* counter = new QHBoxLayout(underline);
  counter->setContentsMargins(4, 2, 4, 4);
  counter->addWidget(Label3);
  counter->addWidget(edCNT);
  auto* cnt = new QHBoxLayout(pnlCNT);
  cnt->setContentsMargins(0, 0, 0, 0);
  cnt->addWidget(underline);
  return pnlCNT;
}

// --- showing -----------------------------------------------------------------------------------

void TfrmProgramPLD::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !shown_) FormShow();
}

void TfrmProgramPLD::FormShow() {
  shown_ = true;
  const CBasicInfo& chip = *host_.chip;
  edBgnAdr->setText(QStringLiteral("0000"));
  const std::int64_t fuses = std::int64_t{chip.Zone[0].Size} + chip.Zone[1].Size - 1;
  edEndAdr->setText(QString::number(fuses));
  edBgnAdr->setEnabled(false);
  edEndAdr->setEnabled(false);
  ShowOperationLine();
  ComposeOperationList();
  BtnProgram->setFocus();
  ResetHiddenCheckBoxes(*this);
  ShowBeepImage();
  if (chip.Rules.Has(ChipRule::Epm3032a)) {
    ckbReadID->show();
    ckbReadID->setChecked(true);
  }
  EnableChoices(true);
  Engine = MakePldEngine(PldModuleLinks{.app = *host_.app,
                                        .comm = *host_.comm,
                                        .fuses = *host_.fuses,
                                        .buffer = *host_.buffer,
                                        .host = *host_.app->host,
                                        .hintBar = HintBar1,
                                        .progressBar = ProgressBar,
                                        .logMemo = nullptr,
                                        .mode = 0});
  run_ = std::make_unique<CPldProgramRun>(*host_.app, *host_.comm, *Engine, *HintBar1, *ProgressBar);
  KeepSoundBoxOutOfView(*ckbSound);
}

PldProgramSteps TfrmProgramPLD::Steps() const {
  return {ckbEraseFir->isChecked(), ckbBeforeBlank->isChecked(), ckbVerifyAft->isChecked()};
}

void TfrmProgramPLD::ShowOperationLine() {
  HintBar1->Clear();
  HintBar1->AddString(PldOperationLine(Steps()));
}

void TfrmProgramPLD::ComposeOperationList() { host_.app->state->OperationList = ComposePldOperationList(Steps()); }

void TfrmProgramPLD::EnableChoices(bool on) {
  // A protected project keeps its choices and counter as they are.
  const bool open = on && !host_.app->state->ProjectState.ProtectMode;
  pnlProgram->setEnabled(open);
  pnlCNT->setEnabled(open);
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmProgramPLD::BtnProgramClick() {
  if (Running() || !run_) return;
  PldProgramSettings s;
  s.steps = Steps();
  s.code = ContentBoxOf(ckbCode);
  s.encrypt = ContentBoxOf(ckbParameter1);
  s.sound = ContentBoxOf(ckbSound);
  s.readId = ckbReadID->isChecked();
  s.counterText = edCNT->text().toStdString();
  GroupBox->setEnabled(false);
  Panel->setEnabled(false);
  BtnProgram->setEnabled(false);
  EroTimer.Stop();
  pnlProgram->setEnabled(false);
  pnlCNT->setEnabled(false);
  PldProgramOutcome outcome;
  {
    RunScope scope(*this);
    outcome = run_->Run(s, host_.app->state->OperationList);
  }
  EnableChoices(true);
  BtnProgram->setEnabled(true);
  BtnProgram->setFocus();
  GroupBox->setEnabled(true);
  Panel->setEnabled(true);
  edCNT->setText(QString::fromStdString(outcome.counterText));
  if (outcome.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  RunEnded();
}

// --- other handlers ------------------------------------------------------------------------------

void TfrmProgramPLD::ckbCodeClick() {
  const bool on = ckbCode->isChecked();
  edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  edEndAdr->setEnabled(on);
}

void TfrmProgramPLD::BtnCloseClick() {
  EroTimer.Stop();
  if (BtnProgram->isEnabled() && !Running()) reject();
}

void TfrmProgramPLD::FormClose() {
  Engine.reset();
  run_.reset();
  shown_ = false;
}

bool TfrmProgramPLD::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*edBgnAdr, *edEndAdr, watched, *static_cast<QKeyEvent*>(event), *BtnProgram))
    return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_program_pld.cpp"
