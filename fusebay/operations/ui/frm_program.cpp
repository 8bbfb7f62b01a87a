/*
 * Programs memory chips, one per press of Program or, in automatic mode, one after another as they
 * are put in and taken out. FormShow makes the engine and picks the mode; FormClose stops the poll
 * timer and drops the engine. Both modes end in RunProgram, which checks the input, runs the
 * operation list, powers the chip off and reports. In automatic mode the timer calls AutoTimer,
 * which counts polls and alternates between waiting for a chip and waiting for its removal. The
 * enabled state of the run buttons is shared state: BtnCancelClick and AutoTimer read from it
 * whether work goes on.
 */
#include "fusebay/operations/ui/frm_program.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/caption_button.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/hcs301_settings.h"
#include "fusebay/operations/ui/address_edit_keys.h"
#include "fusebay/operations/chip_counter.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {

// Polls in a row that found the chip. Static like the two below, so the values outlast a dialog
// object.
int TfrmProgram::chipSeenCount_ = 0;
int TfrmProgram::chipMissingCount_ = 0;
// True while a chip is awaited, false while the finished one must first be taken out.
bool TfrmProgram::waitingForChip_ = true;

namespace {

constexpr int kProgramWidth = 427;
constexpr int kBeepSide = 32;
constexpr TColor kSetupColour = 16727808;

}  // namespace

// Escape does not act during a run here, unlike in the one-touch dialog. The timer's callback
// captures this, so the timer must be stopped before the members it uses go.
TfrmProgram::TfrmProgram(const ProgramDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = false}, parent),
      host_(host),
      autoRunTimer_([this] { AutoTimer(); }) {
  setObjectName("frmProgram");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  SetSoundSwitch(ui_.ckbSound, ui_.ImageBeep);
  FormCreate();
}

TfrmProgram::~TfrmProgram() {
  // Only reached once the dialog has closed, so never during a run.
  autoRunTimer_.Stop();
  engine_.reset();
}

int TfrmProgram::Tag() const { return property("Tag").toInt(); }

const StatusLineModel& TfrmProgram::StatusLines() const { return ui_.HintBar1->History(); }

void TfrmProgram::BuildControls() {
  // Creation order is the order the remembered states see the controls in.
  ui_.pnlProgram = new QFrame(this);
  ui_.pnlProgram->setObjectName("pnlProgram");
  // Enabled here although the form keeps it disabled until shown: a disabled parent would make
  // every box look disabled to the hidden-box reset, which runs first.

  ui_.GroupBox = new QGroupBox(tr("编程内容"), ui_.pnlProgram);
  ui_.GroupBox->setObjectName("GroupBox");
  auto* content = new QGridLayout(ui_.GroupBox);
  content->setHorizontalSpacing(6);
  content->setVerticalSpacing(4);

  // Boxes start ticked, with their own number as Tag; BuildParameterBoxes replaces the Tag of the
  // ones it shows.
  auto box = [this](const char* name, const char* caption, int tag) {
    auto* b = new QCheckBox(tr(caption), ui_.GroupBox);
    b->setObjectName(name);
    b->setChecked(true);
    b->setProperty("Tag", tag);
    return b;
  };
  ui_.ckbCode = box("ckbCode", "参数0", 0);
  ui_.ckbParameter1 = box("ckbParameter1", "参数一", 1);
  ui_.ckbParameter2 = box("ckbParameter2", "参数二", 2);
  ui_.ckbParameter3 = box("ckbParameter3", "参数三", 3);
  ui_.ckbParameter4 = box("ckbParameter4", "参数四", 4);
  // Hidden until BuildParameterBoxes finds a use for them.
  for (QCheckBox* b : {ui_.ckbParameter1, ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4}) b->hide();
  connect(ui_.ckbCode, &QCheckBox::clicked, this, &TfrmProgram::ckbCodeClick);

  ui_.Label1 = new QLabel(tr("起始地址:"), ui_.GroupBox);
  ui_.Label1->setObjectName("Label1");
  ui_.Label2 = new QLabel(tr("终止地址:"), ui_.GroupBox);
  ui_.Label2->setObjectName("Label2");
  auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), ui_.GroupBox);
    e->setObjectName(name);
    e->setProperty("Tag", 8);
    e->setMaxLength(8);
    // Eight hexadecimal digits and the frame.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDD")) + 16);
    // Sends the field's key presses through eventFilter, where both address fields share one set
    // of key rules.
    e->installEventFilter(this);
    return e;
  };
  ui_.edBgnAdr = edit("edBgnAdr", "000");
  ui_.edEndAdr = edit("edEndAdr", "");
  content->addWidget(ui_.ckbCode, 0, 0);
  content->addWidget(ui_.Label1, 0, 1);
  content->addWidget(ui_.edBgnAdr, 0, 2);
  content->addWidget(ui_.ckbParameter1, 1, 0);
  content->addWidget(ui_.Label2, 1, 1);
  content->addWidget(ui_.edEndAdr, 1, 2);
  content->addWidget(ui_.ckbParameter2, 2, 0);
  content->addWidget(ui_.ckbParameter3, 3, 0);
  content->addWidget(ui_.ckbParameter4, 3, 1, 1, 2);
  content->setColumnMinimumWidth(0, 136);
  content->setRowMinimumHeight(2, 20);
  content->setRowMinimumHeight(3, 20);

  ui_.ckbINC = new QCheckBox(tr("芯片编号自增"), ui_.pnlProgram);
  ui_.ckbINC->setObjectName("ckbINC");
  connect(ui_.ckbINC, &QCheckBox::clicked, this, &TfrmProgram::ckbINCClick);
  auto* top = new QHBoxLayout(ui_.pnlProgram);
  top->setContentsMargins(8, 4, 4, 4);
  top->addWidget(ui_.GroupBox, 1);
  auto* side = new QVBoxLayout;
  side->addSpacing(12);
  side->addWidget(ui_.ckbINC);
  side->addStretch(1);
  // Keeps 32 + 8 = 40 pixels free at the bottom of the column, so the picture does not cover the
  // controls.
  side->addSpacing(kBeepSide + 8);  // the sound picture lies here, on the form
  top->addLayout(side);
  ui_.pnlProgram->setMinimumWidth(kProgramWidth);

  // Not laid out: the form moves it out of sight and shows its state through ImageBeep.
  ui_.ckbSound = NewSoundBox();
  ui_.ckbSound->adjustSize();

  // On the form rather than the panel, so that it still answers while the panel is disabled.
  ui_.ImageBeep = NewSoundPicture();

  ui_.ProgressBar = NewProgressBar();
  ui_.ProgressBar->setFixedHeight(20);

  ui_.BtnSetup = new TCaptionButton(tr("   设 置(&S)"), this, "BtnSetup", 96);
  ui_.BtnSetup->setMinimumHeight(30);
  QFont bold = ui_.BtnSetup->font();
  bold.setBold(true);
  ui_.BtnSetup->setFont(bold);
  QPalette setupPalette = ui_.BtnSetup->palette();
  setupPalette.setColor(QPalette::ButtonText, ToQColor(kSetupColour));
  ui_.BtnSetup->setPalette(setupPalette);
  // No button here may become Qt's default button, the one Enter presses, so a run is not started
  // by accident from a field.
  ui_.BtnSetup->setAutoDefault(false);
  connect(ui_.BtnSetup, &QPushButton::clicked, this, &TfrmProgram::BtnSetupClick);

  ui_.pnlCNT = new QFrame(this);
  ui_.pnlCNT->setObjectName("pnlCNT");
  ui_.PaintBox1 = new UnderlineBox(ui_.pnlCNT);
  ui_.PaintBox1->setObjectName("PaintBox1");
  ui_.Label3 = new QLabel(tr("已编程: "), ui_.pnlCNT);
  ui_.Label3->setObjectName("Label3");
  ui_.edCNT = NewCounterEdit(ui_.pnlCNT, 74);
  auto* count = new QGridLayout(ui_.pnlCNT);
  count->setContentsMargins(0, 0, 0, 0);
  count->setHorizontalSpacing(2);
  // The paint box lies under the label and the field and fills the panel.
  count->addWidget(ui_.PaintBox1, 0, 0, 1, 2);
  auto* countRow = new QHBoxLayout;
  countRow->setContentsMargins(4, 5, 8, 5);
  countRow->addWidget(ui_.Label3);
  countRow->addWidget(ui_.edCNT);
  count->addLayout(countRow, 0, 0, 1, 2);

  auto button = [this](const char* name, const char* caption) {
    auto* b = new TCaptionButton(tr(caption), this, name, 72);
    b->setMinimumHeight(30);
    b->setAutoDefault(false);
    return b;
  };
  ui_.BtnProgram = button("BtnProgram", "编 程(&P)");
  ui_.BtnAutoRun = button("BtnAutoRun", "自 动(&A)");
  ui_.BtnCancel = button("BtnCancel", "退 出(&E)");
  connect(ui_.BtnProgram, &QPushButton::clicked, this, &TfrmProgram::BtnProgramClick);
  connect(ui_.BtnAutoRun, &QPushButton::clicked, this, &TfrmProgram::BtnAutoRunClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &TfrmProgram::BtnCancelClick);

  ui_.HintBar1 = NewHintBar();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* head = new QGridLayout;
  head->addWidget(ui_.pnlProgram, 0, 0);
  // Same grid cell as the panel, aligned to its lower right corner: the picture lies over the
  // panel without being its child.
  head->addWidget(ui_.ImageBeep, 0, 0, Qt::AlignRight | Qt::AlignBottom);
  head->setContentsMargins(0, 0, 24, 0);
  column->addLayout(head);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 6, 8, 8);
  body->setSpacing(12);
  body->addWidget(ui_.ProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(ui_.BtnSetup);
  buttons->addWidget(ui_.pnlCNT);
  buttons->addStretch(1);
  buttons->addWidget(ui_.BtnProgram);
  buttons->addWidget(ui_.BtnAutoRun);
  buttons->addWidget(ui_.BtnCancel);
  body->addLayout(buttons);
  body->addStretch(1);
  column->addLayout(body, 1);
  column->addWidget(ui_.HintBar1);
  // As large as the captions need, and no larger: longer captions grow the form.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmProgram::FormCreate() {
  const CBasicInfo& chip = *host_.chip;
  // Such a chip has a fixed start address. ckbCodeClick repeats the test, or ticking the box would
  // enable the field again.
  if (chip.NoRetry) ui_.edBgnAdr->setEnabled(false);
  KeepSoundBoxOutOfView(*ui_.ckbSound);
  ShowContentRange();
  BuildParameterBoxes();
  offered_ = AvailabilityFor(chip);
  // The value is static and may be left over from an earlier dialog, so each new one starts by
  // waiting for a chip.
  waitingForChip_ = true;
}

// Offers the whole of zone 0 as the range to program; the operator may narrow it in the two
// fields.
void TfrmProgram::ShowContentRange() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  ui_.ckbCode->setText(QString::fromStdString(ZoneName(zone.Name)));
  ui_.edBgnAdr->setText(QHex8(zone.Begin));
  ui_.edEndAdr->setText(QHex8(zone.End));
}

// Finds a box by its object name, so renaming one in BuildControls breaks the search. It also
// shows the box it finds; a caller that wants it hidden must hide it again. Numbers outside 0 to 9
// and names not found give null.
QCheckBox* TfrmProgram::FindParameterBox(int n) {
  const QString name = QStringLiteral("ckbParameter%1").arg(n);
  if (n < 0 || n > 9) return nullptr;
  for (QCheckBox* b : findChildren<QCheckBox*>())
    if (b->objectName() == name) {
      b->show();
      return b;
    }
  return nullptr;
}

// Gives the parameter boxes their captions, tags and hints from the layout computed for the chip.
// A box the layout neither shows nor assigns an item stays hidden as created.
void TfrmProgram::BuildParameterBoxes() {
  const CBasicInfo& chip = *host_.chip;
  const ContentBoxLayout layout =
      LayoutContentBoxes(chip, !host_.app->state->ChipOptions.NANDFLASH,
                         host_.configItems ? host_.configItems() : std::vector<ConfigParameterItem>{});
  const bool unchecked = chip.Rules.Has(ChipRule::ProgramUnchecked);
  for (int i = 0; i < kParameterBoxCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (!layout.shown[at] && !layout.item[at]) continue;
    // Indexes start at 0 and names at 1: index 0 is ckbParameter1.
    QCheckBox* b = FindParameterBox(i + 1);
    if (!b) continue;
    const TContentBox& box = layout.parameters[at];
    if (layout.item[at]) {
      b->setProperty("Hint", QString::fromStdString(box.Hint));
      b->setToolTip(QString::fromStdString(box.Hint));
      // For chips with this rule a configuration item is programmed only after the operator ticks
      // it.
      if (unchecked) b->setChecked(false);
    }
    if (layout.shown[at]) {
      b->setText(QString::fromStdString(box.Caption));
      b->setProperty("Tag", box.Tag);
    } else {
      // Undoes the show made by FindParameterBox; the hint set above remains.
      b->hide();
    }
  }
  if (layout.overflow)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

// Builds the engine only for a show made by the program while there is none. A window restored by
// the system keeps its engine, and a dialog closed and shown again gets a new one.
void TfrmProgram::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !engine_) FormShow();
}

// Prepares the display first, then the engine, then the mode. The engine must exist before
// BtnAutoRunClick starts the timer, since each poll uses it.
void TfrmProgram::FormShow() {
  setWindowTitle(QString::fromStdString(Msg(S_Program)));
  shown_ = false;
  ShowOperationList();
  ResetHiddenCheckBoxes(*this);
  ShowBeepImage();
  SetPanelsEnabled();
  // The engine reports to this dialog's hint bar and progress bar, so it must not outlive them;
  // there is no log memo.
  ProgramModuleLinks links{.app = *host_.app,
                           .comm = *host_.comm,
                           .buffer = *host_.buffer,
                           .host = *host_.app->host,
                           .hintBar = ui_.HintBar1,
                           .progressBar = ui_.ProgressBar,
                           .logMemo = nullptr,
                           .mode = 0,
                           .serialNumbers = host_.serialNumbers,
                           .lpc900 = host_.lpc900};
  engine_ = std::make_unique<CProgramModule>(links);
  // Exactly one of the two run buttons is visible, according to the mode.
  if (!AutoMode()) {
    ui_.BtnAutoRun->hide();
    ui_.BtnProgram->show();
    ui_.BtnProgram->setFocus();
  } else {
    ui_.BtnProgram->hide();
    ui_.BtnAutoRun->show();
    // The operator sees the operation list before polling begins, because the timer starts only
    // when this call returns.
    OpenOperationSetup(Msg(S_SetOperationList));
    BtnAutoRunClick();
  }
  // Passed on by ckbINCClick, so a click handled while the dialog is still being prepared can be
  // told from the operator's.
  shown_ = true;
  if (host_.chip->Rules.Has(ChipRule::Hcs301)) {
    // For this chip the code box is off and cannot be ticked.
    ui_.ckbCode->setChecked(false);
    ui_.ckbCode->setEnabled(false);
  }
}

// Leaves the operation list as the only line of the bar. RunProgram's ClearExceptFirst and the
// count test in ShowPollLine both rely on it being the first line.
void TfrmProgram::ShowOperationList() {
  ui_.HintBar1->Clear();
  ui_.HintBar1->AddString(OperationListText(host_.app->state->OperationList));
}

// Protect mode locks the content and the counter, while the run buttons lie outside both panels
// and stay usable. RunProgram calls this after a run too, so that a locked project is not unlocked
// by it.
void TfrmProgram::SetPanelsEnabled() {
  const bool on = !host_.app->state->ProjectState.ProtectMode;
  ui_.pnlProgram->setEnabled(on);
  ui_.pnlCNT->setEnabled(on);
}

// --- closing -------------------------------------------------------------------------------------

// Never during a run: the engine goes with the dialog.
void TfrmProgram::FormClose() {
  // The timer goes first: AutoTimer uses the engine without a null test.
  autoRunTimer_.Stop();
  engine_.reset();
}

// --- controls ------------------------------------------------------------------------------------

bool TfrmProgram::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the key, so the field never sees one that FilterRangeKey has dealt
  // with.
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*ui_.edBgnAdr, *ui_.edEndAdr, watched, *static_cast<QKeyEvent*>(event), *ui_.BtnProgram))
    return true;
  return QDialog::eventFilter(watched, event);
}

// Without the code box the range has no meaning, so both fields go grey; the start address also
// needs a chip that allows changing it.
void TfrmProgram::ckbCodeClick() {
  const bool on = ui_.ckbCode->isChecked();
  ui_.edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  ui_.edEndAdr->setEnabled(on);
}

// A disabled Program button means a run is going on, and the list must not change under it. The
// bar is redrawn only when the hook returns true.
void TfrmProgram::OpenOperationSetup(const std::string& caption) {
  if (!ui_.BtnProgram->isEnabled() || !host_.operationSetup) return;
  if (host_.operationSetup(this, caption)) ShowOperationList();
}

// Shared with the one-touch dialog. The room for the serial number comes from the configuration
// items, an empty list if the host gives none. The settings dialog is opened through the callback,
// and when the check returns false the tick is taken back.
void Hcs301SerialBoxClicked(const ProgramDialogHost& host, QCheckBox& box, bool dialogShown, QWidget* parent) {
  const int room = Hcs301SerialRoom(host.configItems ? host.configItems() : std::vector<ConfigParameterItem>{});
  if (!Hcs301BoxClicked(box.isChecked(), dialogShown, host.app->state->Hcs301Settings, *host.buffer, room,
                        *host.app->prompt, [&] {
                          if (host.hcs301Settings) host.hcs301Settings(parent, room);
                        }))
    box.setChecked(false);
}

// Other chips need serial number settings before the box may stay ticked. Clearing the box asks
// nothing.
void TfrmProgram::ckbINCClick() {
  MainState& state = *host_.app->state;
  if (host_.chip->Rules.Has(ChipRule::Hcs301)) {
    Hcs301SerialBoxClicked(host_, *ui_.ckbINC, shown_, this);
    return;
  }
  if (!state.SnSettings.Exist && ui_.ckbINC->isChecked()) {
    ui_.ckbINC->setChecked(false);
    host_.app->prompt->Ask(Msg(S_Hint), Msg(S_SetSNFirst), PromptButtons::Ok, PromptIcon::Information);
  }
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmProgram::BtnProgramClick() {
  // A second press during a run, or one without an engine, starts nothing.
  if (Running() || !engine_) return;
  DisableRunButton(*ui_.BtnProgram);
  {
    // The braces end the marked run before the button is enabled and RunEnded is called; AutoTimer
    // keeps the same order.
    RunScope run(*this);
    // The run shows its outcome in the status line and with the sounds.
    static_cast<void>(RunProgram());
  }
  ui_.BtnProgram->setEnabled(true);
  ui_.BtnProgram->setFocus();
  RunEnded();
}

bool TfrmProgram::ReadCount(std::int64_t& count) {
  return ReadChipCounter(ui_.edCNT->text().toStdString(), *host_.app->prompt, count);
}

// Content and range come from the widgets, the operations from the application state, where the
// setup dialog's list is kept.
ProgramSettings TfrmProgram::CollectSettings() const {
  ProgramSettings s = ProgramSettingsOf(
      {ui_.ckbCode, {ui_.ckbParameter1, ui_.ckbParameter2, ui_.ckbParameter3, ui_.ckbParameter4}, ui_.ckbINC, ui_.ckbSound},
      ui_.edBgnAdr->text().toStdString(), ui_.edEndAdr->text().toStdString());
  s.Operations = host_.app->state->OperationList;
  return s;
}

// Shows the code with the engine's detail, left empty when there is no engine, and leaves the
// error sound to follow later.
void TfrmProgram::ReportFailure(ErrorCode code) {
  ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, code, engine_ ? engine_->FailureDetail(code) : std::string());
  SoundErrorLater(code);
}

// Runs one chip in fixed stages: read the count, refuse an empty job, begin, run the operations,
// write the serial number, end, report. The caller holds the RunScope and makes sure engine_
// exists. Each early return comes before the panels are disabled, so none has to enable them
// again.
ErrorCode TfrmProgram::RunProgram() {
  AppContext& app = *host_.app;
  MainState& state = *app.state;
  CBasicComm& comm = *host_.comm;
  // A count that is not a number stops the chip before anything is sent.
  std::int64_t count = 0;
  if (!ReadCount(count)) return ec::BadRequest;

  // A chip stopped before the run: the status line must not keep the last chip's success, and the
  // automatic mode must stop rather than wait for this chip's removal.
  auto stopBeforeRun = [&](ErrorCode code) {
    ShowRunStopped(app, comm, *ui_.HintBar1, code, engine_->IdText);
    SoundErrorLater(code);
    return code;
  };
  // Must come before RunRefusal, which judges the settings given here.
  engine_->SetSettings(CollectSettings());
  // A run that would do, write or check nothing is refused before the chip is asked for anything.
  if (ErrorCode r = engine_->RunRefusal()) {
    ShowRunRefused(app, *ui_.HintBar1, r);
    SoundErrorLater(r);
    return r;
  }
  engine_->ShowNextSerialNumber();
  if (ErrorCode r = engine_->BeginRun()) return stopBeforeRun(r);
  state.PinCheckState.PinCheckIgnored = false;
  // Removes the previous chip's messages but keeps the operation list at the top.
  ui_.HintBar1->ClearExceptFirst();
  app.host->SetProgrammerState(1);

  EroTimer.Stop();
  const std::uint64_t start = app.clock->NowMs();
  // Window messages are still handled during the run, so the boxes, range and counter are locked
  // until SetPanelsEnabled.
  ui_.pnlProgram->setEnabled(false);
  ui_.pnlCNT->setEnabled(false);
  // The chip's number is one more than the chips done: with 41 in the field this is chip 42.
  // Success writes 42 back, while a failure leaves 41 and the next chip is number 42 again.
  engine_->ChipNumber = static_cast<int>(count + 1);

  // The tick alone is not enough; without serial number settings the steps before and after
  // programming are left out.
  const bool serialNumbers = ui_.ckbINC->isChecked() && state.SnSettings.Exist;
  const bool plugin = serialNumbers && state.SnSettings.UseUserDll;
  ErrorCode code = ec::Ok;
  if (plugin) {
    // Asked before the operations, so a number the check rejects stops the run before
    // RunOperations.
    code = engine_->CheckSNBeforeProgram();
    if (code == ec::Ok) HintBarAddMessage(*ui_.HintBar1, kCategorySuccess, Msg(S_SN_OKBeforePro));
  }
  if (code == ec::Ok) {
    code = engine_->RunOperations(engine_->ChipNumber, false);
    if (serialNumbers && code == ec::Ok) {
      std::string message;
      // Only reached when the operations succeeded. A failure here makes the whole run a failure,
      // so the chip is not counted.
      code = engine_->WriteSNAfterProgram(message);
      const std::string line = code == ec::Ok ? engine_->SnAfterProgramLine(plugin, message) : std::string();
      if (!line.empty()) HintBarAddMessage(*ui_.HintBar1, kCategorySuccess, line);
    }
    if (code == ec::Ok)
      for (const std::string& line : engine_->SerialNumberLines()) HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, line);
  }
  SetPanelsEnabled();

  // Whatever the end, the chip goes off before the outcome is shown: the operator may take it out
  // then. A chip programmed but left powered is not a success.
  if (const ErrorCode off = engine_->EndRun(); code == ec::Ok) code = off;
  // EndRun has been called in every case, but its result replaced only an Ok: the first failure is
  // the one reported.
  if (code != ec::Ok) {
    ReportFailure(code);
    return code;
  }
  ui_.edCNT->setText(QString::number(count + 1));
  // Covers the serial number steps and the power-off as well, since the clock was read before them
  // and EndRun is over.
  const std::string time = TimeTextOf(static_cast<std::uint32_t>(app.clock->NowMs() - start));
  BeepSuccess(comm, *app.host, ui_.ckbSound->isChecked());
  // Fills the bar, wherever the last operation left it.
  ui_.ProgressBar->SetProgress(ui_.ProgressBar->MaxValue());
  HintBarAddMessage(*ui_.HintBar1, kCategorySuccess, time);
  app.host->SetProgrammerState(0);
  return ec::Ok;
}

// An enabled run button means nothing is going on, so Exit closes the dialog. A disabled one means
// a run or the automatic mode is active: the press stops that and leaves the dialog open for
// another press.
void TfrmProgram::BtnCancelClick() {
  // First of all, so that no further poll starts while the exit is handled.
  autoRunTimer_.Stop();
  if (!AutoMode()) {
    if (ui_.BtnProgram->isEnabled()) {
      host_.comm->Cancel();
      reject();
      return;
    }
    ui_.HintBar1->LastLineFlash(false);
  } else {
    if (ui_.BtnAutoRun->isEnabled()) {
      host_.comm->Cancel();
      reject();
      return;
    }
    // Also a signal: AutoTimer finds the button enabled after the run and does not go on to the
    // next chip.
    ui_.BtnAutoRun->setEnabled(true);
    HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, Msg(S_ExitAutoProgaram));
    ui_.HintBar1->LastLineFlash(false);
  }
  host_.comm->Cancel();
}

// --- automatic mode ------------------------------------------------------------------------------

void TfrmProgram::BtnAutoRunClick() {
  // The grey button marks the mode as active for BtnCancelClick and AutoTimer. The first poll
  // comes one timer interval later.
  DisableRunButton(*ui_.BtnAutoRun);
  EroTimer.Stop();
  autoRunTimer_.Start(kAutoTimerMs);
}

// With only the operation list in the bar it adds a line; later polls rewrite the last one, so
// waiting does not fill the bar with repeats.
void TfrmProgram::ShowPollLine(const std::string& text) {
  if (ui_.HintBar1->History().Count() <= 1)
    HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, text);
  else
    HintBarEditMessage(*ui_.HintBar1, kCategoryStatus, text);
  ui_.HintBar1->LastLineFlash(true);
}

// One step of the automatic mode: poll the socket, update the counts, then act for the current
// phase. A chip must be found, or missed, kPollsToDecide times in a row before the phase changes,
// so one stray reading while it is being put in decides nothing.
void TfrmProgram::AutoTimer() {
  // A poll pumps window messages; a timeout arriving meanwhile waits for the next tick.
  if (Running()) return;
  ErrorCode r = ec::Ok;
  {
    // A look into the socket, no run: a key pressed meanwhile (Exit) acts once it is over.
    RunScope poll(*this, QueuedInput::Kept);
    r = engine_->PollSocket();
  }
  // Each result clears the other count: the results Ok, Ok, ChipId, Ok give 1, 2, 0, 1 chips seen.
  if (r == ec::Ok) {
    ++chipSeenCount_;
    chipMissingCount_ = 0;
  } else if (r == ec::ChipId) {
    ++chipMissingCount_;
    chipSeenCount_ = 0;
  } else {
    // Anything but Ok or ChipId is a real error, not an empty socket, and ends the mode until the
    // operator starts it again.
    autoRunTimer_.Stop();
    ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, r, engine_ ? engine_->FailureDetail(r) : std::string());
    ui_.BtnAutoRun->setEnabled(true);
    ui_.BtnAutoRun->setFocus();
    ui_.HintBar1->LastLineFlash(false);
    SoundErrorLater(r);
    RunEnded();
    return;
  }
  if (ClosePending() || !autoRunTimer_.Active()) {
    // The user left or stopped the mode during the poll.
    RunEnded();
    return;
  }
  if (waitingForChip_) {
    if (chipSeenCount_ < kPollsToDecide) {
      ShowPollLine(Msg(S_InsertANewChip));
      return;
    }
    // Both counts start from zero, so polls from this phase do not count toward the removal.
    chipSeenCount_ = 0;
    chipMissingCount_ = 0;
    // No ticks are wanted while the chip runs; the timer starts again only after a success.
    autoRunTimer_.Stop();
    ErrorCode run = ec::Ok;
    {
      // One scope spans power-on and programming, so the two count as a single run. If power-on
      // fails, RunProgram is skipped and the failure is reported here.
      RunScope chip(*this);
      // RunProgram powers the chip off at its end, also one powered once here.
      run = engine_->PowerOnForRun();
      if (run)
        ReportFailure(run);
      else
        run = RunProgram();
    }
    // The exit button pressed during the run has already left the mode.
    const bool stopped = ui_.BtnAutoRun->isEnabled();
    if (run == ec::Ok && !stopped) {
      autoRunTimer_.Start(kAutoTimerMs);
      // The finished chip must now be taken out, or the next polls would find it and program it
      // again. After a failure the flag stays true, so a restart looks for a chip at once.
      waitingForChip_ = false;
    } else {
      ui_.BtnAutoRun->setEnabled(true);
      ui_.BtnAutoRun->setFocus();
    }
    RunEnded();
    return;
  }
  // The finished chip is still in the socket, or has not been missing for long enough.
  if (chipMissingCount_ < kPollsToDecide) {
    ShowPollLine(Msg(S_CheckoutChip));
    return;
  }
  chipSeenCount_ = 0;
  chipMissingCount_ = 0;
  // The socket counts as empty; the next tick polls for a new chip.
  waitingForChip_ = true;
}

}  // namespace fb

#include "moc_frm_program.cpp"
