/*
 * Runs the dialog that programs a PLD chip with optional erase, blank check and verify steps. The
 * constructor builds the controls once; each opening goes through FormShow, which fills the
 * address range, composes the operation list into the shared application state, and makes the
 * engine and the run object that drives it. The program button gathers the controls into a
 * settings record, locks the choices, calls the run and puts its outcome back on screen. FormClose
 * drops the engine and the run, so a run can start only between those two calls.
 */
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
  // BuildOperationForm makes the shared frame and calls the lambda for the part special to this
  // dialog. The pointers it returns are copied into ui_, so the handlers can be connected only
  // after this call.
  const OperationForm form =
      BuildOperationForm({.run = {"BtnProgram", "编 程(&P)"}, .exit = {"BtnCancel", "退 出(&E)"}}, [this] {
        QWidget* choices = BuildChoices();
        return FormContent{.widget = choices, .rowLead = BuildCounter()};
      });
  ui_.ImageBeep = form.soundPicture;
  ui_.ckbSound = form.soundBox;
  ui_.ProgressBar = form.progressBar;
  ui_.BtnProgram = form.run;
  ui_.BtnCancel = form.exit;
  ui_.HintBar1 = form.hintBar;
  connect(ui_.BtnProgram, &QPushButton::clicked, this, &TfrmProgramPLD::BtnProgramClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmProgramPLD::BtnCloseClick);
  resize(433, 298);
}

QWidget* TfrmProgramPLD::BuildChoices() {
  ui_.pnlProgram = new QWidget(this);
  ui_.pnlProgram->setObjectName("pnlProgram");
  ui_.Panel = new QWidget(ui_.pnlProgram);
  ui_.Panel->setObjectName("Panel");
  auto step = [this](const char* name, const char* caption) {
    auto* b = new QCheckBox(tr(caption), ui_.Panel);
    b->setObjectName(name);
    // Qt emits clicked for user action, not for setChecked, so code that ticks a step box must
    // call ShowOperationLine itself to refresh the hint.
    connect(b, &QCheckBox::clicked, this, &TfrmProgramPLD::ShowOperationLine);
    return b;
  };
  ui_.ckbEraseFir = step("ckbEraseFir", "编程前擦除");
  ui_.ckbBeforeBlank = step("ckbBeforeBlank", "编程前查空");
  ui_.ckbVerifyAft = step("ckbVerifyAft", "编程后校验");
  auto* steps = new QVBoxLayout(ui_.Panel);
  steps->addWidget(ui_.ckbEraseFir);
  steps->addWidget(ui_.ckbBeforeBlank);
  steps->addWidget(ui_.ckbVerifyAft);
  steps->addStretch();

  ui_.GroupBox = new QGroupBox(tr("编程范围"), ui_.pnlProgram);
  ui_.GroupBox->setObjectName("GroupBox");
  ui_.ckbCode = new QCheckBox(tr("程序代码区"), ui_.GroupBox);
  ui_.ckbCode->setObjectName("ckbCode");
  ui_.ckbCode->setChecked(true);
  connect(ui_.ckbCode, &QCheckBox::clicked, this, &TfrmProgramPLD::ckbCodeClick);
  ui_.ckbParameter1 = new QCheckBox(tr("加密芯片"), ui_.GroupBox);
  ui_.ckbParameter1->setObjectName("ckbParameter1");
  ui_.ckbParameter1->setProperty("Tag", 1);
  ui_.ckbParameter1->setToolTip(tr("当编程时勾选此项，则加密该芯片"));
  ui_.ckbParameter1->setProperty("Hint", ui_.ckbParameter1->toolTip());
  ui_.Label1 = new QLabel(tr("起始地址："), ui_.GroupBox);
  ui_.Label1->setObjectName("Label1");
  ui_.Label2 = new QLabel(tr("终止地址："), ui_.GroupBox);
  ui_.Label2->setObjectName("Label2");
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(ui_.GroupBox);
    e->setObjectName(name);
    e->setMaxLength(6);
    e->setMinimumWidth(80);
    // Routes the key presses of both address edits through eventFilter below.
    e->installEventFilter(this);
    return e;
  };
  ui_.edBgnAdr = edit("edBgnAdr");
  ui_.edEndAdr = edit("edEndAdr");
  auto* range = new QGridLayout(ui_.GroupBox);
  range->addWidget(ui_.ckbCode, 0, 0);
  range->addWidget(ui_.Label1, 0, 1);
  range->addWidget(ui_.edBgnAdr, 0, 2);
  range->addWidget(ui_.ckbParameter1, 1, 0);
  range->addWidget(ui_.Label2, 1, 1);
  range->addWidget(ui_.edEndAdr, 1, 2);
  range->setColumnStretch(0, 1);

  ui_.ckbReadID = new QCheckBox(tr("检查芯片ID是否合法"), ui_.pnlProgram);
  ui_.ckbReadID->setObjectName("ckbReadID");
  // Stays hidden until FormShow finds a chip with the Epm3032a rule.
  ui_.ckbReadID->hide();
  auto* choices = new QGridLayout(ui_.pnlProgram);
  choices->setContentsMargins(0, 0, 0, 0);
  choices->addWidget(ui_.Panel, 0, 0);
  choices->addWidget(ui_.GroupBox, 0, 1);
  choices->addWidget(ui_.ckbReadID, 1, 0, 1, 2);
  choices->setColumnStretch(1, 1);

  return ui_.pnlProgram;
}

// The count of chips programmed while the dialog is open, underlined.
QWidget* TfrmProgramPLD::BuildCounter() {
  ui_.pnlCNT = new QWidget(this);
  ui_.pnlCNT->setObjectName("pnlCNT");
  auto* underline = new UnderlineBox(ui_.pnlCNT);
  underline->setObjectName("PaintBox1");
  ui_.Label3 = new QLabel(tr("已编程: "), underline);
  ui_.Label3->setObjectName("Label3");
  ui_.edCNT = new QLineEdit(QStringLiteral("0"), underline);
  ui_.edCNT->setObjectName("edCNT");
  ui_.edCNT->setFrame(false);
  ui_.edCNT->setMaxLength(8);
  ui_.edCNT->setMinimumWidth(70);
  auto* counter = new QHBoxLayout(underline);
  counter->setContentsMargins(4, 2, 4, 4);
  counter->addWidget(ui_.Label3);
  counter->addWidget(ui_.edCNT);
  auto* cnt = new QHBoxLayout(ui_.pnlCNT);
  cnt->setContentsMargins(0, 0, 0, 0);
  cnt->addWidget(underline);
  return ui_.pnlCNT;
}

// --- showing -----------------------------------------------------------------------------------

void TfrmProgramPLD::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window. Those, and a repeated show before FormClose clears shown_, must not set the fields up
  // again or replace the engine.
  if (!event->spontaneous() && !shown_) FormShow();
}

// Needs chip, app, comm, fuses, buffer and app->host to be non-null, since all are dereferenced
// here.
void TfrmProgramPLD::FormShow() {
  shown_ = true;
  const CBasicInfo& chip = *host_.chip;
  ui_.edBgnAdr->setText(QStringLiteral("0000"));
  // The range runs from 0 through zones 0 and 1 taken together, so the last address is the sum of
  // the sizes less one: sizes 2000 and 100 give 2099. Widening the first operand makes the whole
  // sum 64-bit.
  const std::int64_t fuses = std::int64_t{chip.Zone[0].Size} + chip.Zone[1].Size - 1;
  ui_.edEndAdr->setText(QString::number(fuses));
  ui_.edBgnAdr->setEnabled(false);
  ui_.edEndAdr->setEnabled(false);
  ShowOperationLine();
  ComposeOperationList();
  ui_.BtnProgram->setFocus();
  ResetHiddenCheckBoxes(*this);
  ShowBeepImage();
  // Comes after ResetHiddenCheckBoxes, so the tick set here is the one that stands when the box is
  // shown.
  if (chip.Rules.Has(ChipRule::Epm3032a)) {
    ui_.ckbReadID->show();
    ui_.ckbReadID->setChecked(true);
  }
  EnableChoices(true);
  engine_ = MakePldEngine(PldModuleLinks{.app = *host_.app,
                                        .comm = *host_.comm,
                                        .fuses = *host_.fuses,
                                        .buffer = *host_.buffer,
                                        .host = *host_.app->host,
                                        .hintBar = ui_.HintBar1,
                                        .progressBar = ui_.ProgressBar,
                                        .logMemo = nullptr,
                                        .mode = 0});
  // The run is given a reference to the engine, so the engine has to be made first.
  run_ = std::make_unique<CPldProgramRun>(*host_.app, *host_.comm, *engine_, *ui_.HintBar1, *ui_.ProgressBar);
  KeepSoundBoxOutOfView(*ui_.ckbSound);
}

PldProgramSteps TfrmProgramPLD::Steps() const {
  // The values are positional: erase, blank check, verify. They must keep the field order of
  // PldProgramSteps.
  return {ui_.ckbEraseFir->isChecked(), ui_.ckbBeforeBlank->isChecked(), ui_.ckbVerifyAft->isChecked()};
}

void TfrmProgramPLD::ShowOperationLine() {
  ui_.HintBar1->Clear();
  ui_.HintBar1->AddString(PldOperationLine(Steps()));
}

// The list lives in the shared application state, not in the dialog; BtnProgramClick hands the run
// whatever stands there at that moment.
void TfrmProgramPLD::ComposeOperationList() { host_.app->state->OperationList = ComposePldOperationList(Steps()); }

void TfrmProgramPLD::EnableChoices(bool on) {
  // A protected project keeps its choices and counter as they are.
  const bool open = on && !host_.app->state->ProjectState.ProtectMode;
  ui_.pnlProgram->setEnabled(open);
  ui_.pnlCNT->setEnabled(open);
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmProgramPLD::BtnProgramClick() {
  // run_ is null before FormShow and after FormClose; a click during a run is ignored too.
  if (Running() || !run_) return;
  PldProgramSettings s;
  s.steps = Steps();
  s.code = ContentBoxOf(ui_.ckbCode);
  s.encrypt = ContentBoxOf(ui_.ckbParameter1);
  s.sound = ContentBoxOf(ui_.ckbSound);
  s.readId = ui_.ckbReadID->isChecked();
  s.counterText = ui_.edCNT->text().toStdString();
  ui_.GroupBox->setEnabled(false);
  ui_.Panel->setEnabled(false);
  DisableRunButton(*ui_.BtnProgram);
  // Stops an error sound still pending from the previous run before a new one starts.
  EroTimer.Stop();
  ui_.pnlProgram->setEnabled(false);
  ui_.pnlCNT->setEnabled(false);
  PldProgramOutcome outcome;
  {
    RunScope scope(*this);
    outcome = run_->Run(s, host_.app->state->OperationList);
  }
  EnableChoices(true);
  ui_.BtnProgram->setEnabled(true);
  // Qt gives no focus to a disabled widget, so the button is enabled first.
  ui_.BtnProgram->setFocus();
  // Lifts the separate locks on the two inner boxes. In a protected project they still stay
  // closed, because EnableChoices left their parent pnlProgram disabled and a Qt child cannot be
  // enabled inside a disabled parent.
  ui_.GroupBox->setEnabled(true);
  ui_.Panel->setEnabled(true);
  // The counter goes to the run as text and comes back as text, so a number typed by the user is
  // the starting point handed to the next run.
  ui_.edCNT->setText(QString::fromStdString(outcome.counterText));
  if (outcome.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  RunEnded();
}

// --- other handlers ------------------------------------------------------------------------------

void TfrmProgramPLD::ckbCodeClick() {
  const bool on = ui_.ckbCode->isChecked();
  // The end address follows the box alone; the start address also stays closed for a chip with
  // NoRetry set.
  ui_.edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  ui_.edEndAdr->setEnabled(on);
}

void TfrmProgramPLD::BtnCloseClick() {
  EroTimer.Stop();
  // Closes only when the program button is enabled and no run is active. With the button disabled
  // and no run active, the click does no more than stop the sound timer.
  if (ui_.BtnProgram->isEnabled() && !Running()) {
    reject();
    return;
  }
  // During a run the exit button stops it: the row under way finishes, no later row or step runs.
  if (Running()) CancelRun();
}

void TfrmProgramPLD::FormClose() {
  engine_.reset();
  run_.reset();
  // Lets the next showEvent call FormShow, which makes a fresh engine and run.
  shown_ = false;
}

bool TfrmProgramPLD::eventFilter(QObject* watched, QEvent* event) {
  // The type test must come first, as it is what makes the cast to QKeyEvent valid. Returning true
  // swallows the key; other events take the normal dialog path.
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*ui_.edBgnAdr, *ui_.edEndAdr, watched, *static_cast<QKeyEvent*>(event), *ui_.BtnProgram))
    return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_program_pld.cpp"
