/*
 * Reads, blank-checks or verifies a PLD from one form, with the Tag property choosing the mode,
 * the captions and the remembered record. The constructor builds the controls, then the
 * CPldReadRun that works on them, then lets the run set up its row geometry. Each showing fills in
 * the range, offers the options the chip has and passes the zone ranges to the run. A press copies
 * the ticks into PldReadSettings and locks the choices until the run returns; the exit button
 * meanwhile only raises the run's Cancelled flag.
 */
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
#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/form_parts.h"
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
  // Stands only until FormShow puts in the caption of the mode.
  setWindowTitle(QStringLiteral("frmReadPLD"));
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  // The hint bar is dereferenced here, so BuildControls has to come first; FormCreate in turn
  // needs the finished run.
  run_ = std::make_unique<CPldReadRun>(PldReadLinks{.app = *host_.app,
                                                    .comm = *host_.comm,
                                                    .fuses = *host_.fuses,
                                                    .buffer = *host_.buffer,
                                                    .hintBar = *ui_.HintBar1,
                                                    .gauge = ui_.ProgressBar});
  FormCreate();
}

TfrmReadPLD::~TfrmReadPLD() = default;

int TfrmReadPLD::Tag() const { return property("Tag").toInt(); }

// Every Tag other than 66 and 86 means Read, including the 0 of a property that was never set.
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
  const OperationForm form = BuildOperationForm({.run = {"BtnRead", "读 取(&R)"}, .exit = {"BtnCancel", "退 出(&E)"}},
                                                [this] { return FormContent{.layout = BuildChoices()}; });
  ui_.ImageBeep = form.soundPicture;
  ui_.ckbSound = form.soundBox;
  ui_.ProgressBar = form.progressBar;
  ui_.BtnRead = form.run;
  ui_.BtnCancel = form.exit;
  ui_.HintBar1 = form.hintBar;
  connect(ui_.BtnRead, &QPushButton::clicked, this, &TfrmReadPLD::BtnReadClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmReadPLD::BtnCloseClick);
  resize(431, 291);
}

// The choices lie in two containers, GroupBox and Panel, and BtnReadClick has to lock and release
// both. The exit button is in neither and stays usable during a run.
QLayout* TfrmReadPLD::BuildChoices() {
  ui_.GroupBox = new QGroupBox(tr("读取内容"), this);
  ui_.GroupBox->setObjectName("GroupBox");
  ui_.ckbCode = new QCheckBox(tr("程序代码区"), ui_.GroupBox);
  ui_.ckbCode->setObjectName("ckbCode");
  ui_.ckbCode->setChecked(true);
  connect(ui_.ckbCode, &QCheckBox::clicked, this, &TfrmReadPLD::ckbCodeClick);
  ui_.Label1 = new QLabel(tr("起始地址："), ui_.GroupBox);
  ui_.Label1->setObjectName("Label1");
  ui_.Label2 = new QLabel(tr("终止地址："), ui_.GroupBox);
  ui_.Label2->setObjectName("Label2");
  auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), ui_.GroupBox);
    e->setObjectName(name);
    e->setMaxLength(6);
    e->setMinimumWidth(80);
    e->installEventFilter(this);
    return e;
  };
  ui_.edBgnAdr = edit("edBgnAdr", "000");
  ui_.edEndAdr = edit("edEndAdr", "");
  ui_.ckbParameter1 = new QCheckBox(tr("加密芯片"), ui_.GroupBox);
  ui_.ckbParameter1->setObjectName("ckbParameter1");
  // Stays hidden unless FormShow finds the chip rule that calls for it; while hidden, its tick is
  // not passed to the run.
  ui_.ckbParameter1->hide();
  auto* range = new QGridLayout(ui_.GroupBox);
  range->addWidget(ui_.ckbCode, 0, 0);
  range->addWidget(ui_.Label1, 0, 1);
  range->addWidget(ui_.edBgnAdr, 0, 2);
  range->addWidget(ui_.ckbParameter1, 1, 0);
  range->addWidget(ui_.Label2, 1, 1);
  range->addWidget(ui_.edEndAdr, 1, 2);
  range->setColumnStretch(0, 1);

  ui_.Panel = new QWidget(this);
  ui_.Panel->setObjectName("Panel");
  ui_.chkOverClose = new QCheckBox(tr("完成后并闭对话框"), ui_.Panel);
  ui_.chkOverClose->setObjectName("chkOverClose");
  ui_.ckbReadID = new QCheckBox(tr("检查芯片ID是否合法"), ui_.Panel);
  ui_.ckbReadID->setObjectName("ckbReadID");
  ui_.ckbReadID->hide();
  auto* panel = new QVBoxLayout(ui_.Panel);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(ui_.chkOverClose);
  panel->addWidget(ui_.ckbReadID);

  auto* left = new QVBoxLayout;
  left->addWidget(ui_.GroupBox);
  left->addWidget(ui_.Panel);
  return left;
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmReadPLD::FormCreate() { run_->InitRowGeometry(); }

void TfrmReadPLD::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored from the task bar sends a spontaneous event. Running FormShow for it would
  // tick the ID box again and undo the user's choice.
  if (!event->spontaneous()) FormShow();
}

void TfrmReadPLD::FormShow() {
  const CBasicInfo& chip = *host_.chip;
  ui_.edBgnAdr->setText(QStringLiteral("0000"));
  // The range covers zones 0 and 1 as one run of addresses counted from 0, so the last one is the
  // sum of the sizes less one: 5000 and 800 give 5799. The first size is widened so that the sum
  // is made in 64 bits. The text is decimal, unlike the hex fields of TfrmRead.
  ui_.edEndAdr->setText(QString::number(std::int64_t{chip.Zone[0].Size} + chip.Zone[1].Size - 1));
  // Both fields start locked at each showing, whatever a click on the code box did before.
  ui_.edBgnAdr->setEnabled(false);
  ui_.edEndAdr->setEnabled(false);
  if (chip.Rules.Has(ChipRule::Epm3032a)) ui_.ckbParameter1->show();
  switch (Mode()) {
    case PldReadMode::Blank:
      ui_.GroupBox->setTitle(Q(Msg(S_BlankRange)));
      setWindowTitle(Q(Msg(S_BlankCaption)));
      ui_.BtnRead->setText(WithMnemonic(Q(Msg(S_BlankCaption)), 'B'));
      break;
    case PldReadMode::Read:
      ui_.GroupBox->setTitle(Q(Msg(S_ReadRange)));
      setWindowTitle(Q(Msg(S_ReadCaption)));
      ui_.BtnRead->setText(WithMnemonic(Q(Msg(S_ReadCaption)), 'R'));
      // Only Read sets this tick; Blank and Verify leave it as it was. On a chip that does not
      // show the box, the tick has no effect.
      ui_.ckbParameter1->setChecked(true);
      break;
    case PldReadMode::Verify:
      ui_.GroupBox->setTitle(Q(Msg(S_VerifyRange)));
      setWindowTitle(Q(Msg(S_VerifyCaption)));
      ui_.BtnRead->setText(WithMnemonic(Q(Msg(S_VerifyCaption)), 'V'));
      break;
  }
  // A read-ID opcode above 0 marks a chip whose ID can be read. The check is then ticked afresh at
  // each showing, so leaving it out takes an untick every time.
  if (chip.Opcode[kOpReadId] > 0) {
    ui_.ckbReadID->show();
    ui_.ckbReadID->setChecked(true);
  }
  // The run needs its zone ranges before the first press, and this is the last step that prepares
  // it.
  run_->SetZoneRanges();
  ShowOperationLine();
  ShowBeepImage();
  ui_.BtnRead->setFocus();
  KeepSoundBoxOutOfView(*ui_.ckbSound);
}

void TfrmReadPLD::ShowOperationLine() {
  // Clearing first leaves the operation as the only line, so nothing from an earlier run stays
  // above it.
  ui_.HintBar1->Clear();
  switch (Mode()) {
    case PldReadMode::Blank: ui_.HintBar1->AddString(CategoryLine(kCategoryOperation, "Blank")); break;
    case PldReadMode::Read: ui_.HintBar1->AddString(CategoryLine(kCategoryOperation, "Read ")); break;
    case PldReadMode::Verify: ui_.HintBar1->AddString(CategoryLine(kCategoryOperation, "Verify")); break;
  }
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmReadPLD::BtnReadClick() {
  // The window goes on handling messages during a run, so the handler can be entered again before
  // the first call returns.
  if (Running()) return;
  PldReadSettings s;
  s.mode = Mode();
  // The run gets the mode and the ticks but no addresses: the two range fields are not read here.
  s.code = ui_.ckbCode->isChecked();
  // Visibility is asked relative to the dialog, so the answer depends on whether FormShow offered
  // the box. A ticked but hidden box sends false.
  s.readId = ui_.ckbReadID->isChecked() && ui_.ckbReadID->isVisibleTo(this);
  s.securityByte = ui_.ckbParameter1->isChecked() && ui_.ckbParameter1->isVisibleTo(this);
  s.sound = ui_.ckbSound->isChecked();
  ui_.GroupBox->setEnabled(false);
  ui_.Panel->setEnabled(false);
  DisableRunButton(*ui_.BtnRead);
  // Stops an error sound that the previous run left waiting.
  EroTimer.Stop();
  ui_.ProgressBar->SetProgress(0);
  PldReadOutcome outcome;
  {
    // The scope marks the dialog as running for just this block, so Running() is false again by
    // the time RunEnded is called.
    RunScope scope(*this);
    outcome = run_->Run(s);
  }
  ui_.BtnRead->setEnabled(true);
  ui_.BtnRead->setFocus();
  ui_.GroupBox->setEnabled(true);
  ui_.Panel->setEnabled(true);
  // The error sound starts after a delay and only when the outcome asks for it; the next press or
  // the exit button stops it.
  if (outcome.errorSound) EroTimer.Start(kErrorSoundDelayMs);
  // Kept as the last step, because a close put off during the run may be carried out here.
  RunEnded();
}

// --- other handlers ------------------------------------------------------------------------------

void TfrmReadPLD::BtnCloseClick() {
  EroTimer.Stop();
  // The flag is the only thing that tells a pass to stop, as the link gets no Cancel from this
  // handler. It is raised when idle too, where the dialog then closes at once.
  run_->Cancelled = true;
  // During a run the pass stops at its next row; the run button comes back when it has.
  if (!Running()) reject();
}

// Releases the fields FormShow has locked: the end address whenever the code box is ticked, the
// start address only if the chip is without NoRetry. Unticking locks both.
void TfrmReadPLD::ckbCodeClick() {
  const bool on = ui_.ckbCode->isChecked();
  ui_.edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  ui_.edEndAdr->setEnabled(on);
}

bool TfrmReadPLD::eventFilter(QObject* watched, QEvent* event) {
  // FilterRangeKey sees both fields and the run button, and a key it handles is not passed on to
  // the field. All other events go to the base class.
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*ui_.edBgnAdr, *ui_.edEndAdr, watched, *static_cast<QKeyEvent*>(event), *ui_.BtnRead))
    return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace fb

#include "moc_frm_read_pld.cpp"
