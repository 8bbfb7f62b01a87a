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
#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/hcs301_serial.h"
#include "fusebay/operations/ui/address_edit_keys.h"
#include "fusebay/operations/chip_counter.h"
#include "fusebay/operations/operation_list.h"
#include "fusebay/operations/ui/dialog_parts.h"
#include "fusebay/projects/ui/form_option_controls.h"

namespace fb {

int TfrmProgram::ChipSeenCount = 0;
int TfrmProgram::ChipMissingCount = 0;
bool TfrmProgram::WaitingForChip = true;

namespace {

constexpr int kProgramWidth = 427;
constexpr int kBeepSide = 32;
constexpr TColor kSetupColour = 16727808;
constexpr int kHcs301Offset = 12;

// Carries into the next of the four low digits so the value reads as packed decimal.
int PackedDecimal(int value) {
  if ((value & 0xF) > 9) value += 6;
  if ((value & 0xFF) >= 0xA0) value += 0x60;
  if ((value & 0xFFF) >= 0xA00) value += 0x600;
  if ((value & 0xFFFF) >= 0xA000) value += 0x6000;
  return value;
}

}  // namespace

TfrmProgram::TfrmProgram(const ProgramDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = true, .escapeDuringRun = false}, parent),
      AutoRunTimer([this] { AutoTimer(); }),
      host_(host) {
  setObjectName("frmProgram");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  SetSoundSwitch(ckbSound, ImageBeep);
  FormCreate();
}

TfrmProgram::~TfrmProgram() {
  // Only reached once the dialog has closed, so never during a run.
  AutoRunTimer.Stop();
  Engine.reset();
}

int TfrmProgram::Tag() const { return property("Tag").toInt(); }

void TfrmProgram::BuildControls() {
  // Creation order is the order the remembered states see the controls in.
  pnlProgram = new QFrame(this);
  pnlProgram->setObjectName("pnlProgram");
  // Enabled here although the form keeps it disabled until shown: a disabled parent would make
  // every box look disabled to the hidden-box reset, which runs first.

  GroupBox = new QGroupBox(tr("编程内容"), pnlProgram);
  GroupBox->setObjectName("GroupBox");
  auto* content = new QGridLayout(GroupBox);
  content->setHorizontalSpacing(6);
  content->setVerticalSpacing(4);

  auto box = [this](const char* name, const char* caption, int tag) {
    auto* b = new QCheckBox(tr(caption), GroupBox);
    b->setObjectName(name);
    b->setChecked(true);
    b->setProperty("Tag", tag);
    return b;
  };
  ckbCode = box("ckbCode", "参数0", 0);
  ckbParameter1 = box("ckbParameter1", "参数一", 1);
  ckbParameter2 = box("ckbParameter2", "参数二", 2);
  ckbParameter3 = box("ckbParameter3", "参数三", 3);
  ckbParameter4 = box("ckbParameter4", "参数四", 4);
  for (QCheckBox* b : {ckbParameter1, ckbParameter2, ckbParameter3, ckbParameter4}) b->hide();
  connect(ckbCode, &QCheckBox::clicked, this, &TfrmProgram::ckbCodeClick);

  Label1 = new QLabel(tr("起始地址:"), GroupBox);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(tr("终止地址:"), GroupBox);
  Label2->setObjectName("Label2");
  auto edit = [this](const char* name, const char* text) {
    auto* e = new QLineEdit(QString::fromLatin1(text), GroupBox);
    e->setObjectName(name);
    e->setProperty("Tag", 8);
    e->setMaxLength(8);
    // Eight hexadecimal digits and the frame.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDDDD")) + 16);
    e->installEventFilter(this);
    return e;
  };
  edBgnAdr = edit("edBgnAdr", "000");
  edEndAdr = edit("edEndAdr", "");
  content->addWidget(ckbCode, 0, 0);
  content->addWidget(Label1, 0, 1);
  content->addWidget(edBgnAdr, 0, 2);
  content->addWidget(ckbParameter1, 1, 0);
  content->addWidget(Label2, 1, 1);
  content->addWidget(edEndAdr, 1, 2);
  content->addWidget(ckbParameter2, 2, 0);
  content->addWidget(ckbParameter3, 3, 0);
  content->addWidget(ckbParameter4, 3, 1, 1, 2);
  content->setColumnMinimumWidth(0, 136);
  content->setRowMinimumHeight(2, 20);
  content->setRowMinimumHeight(3, 20);

  ckbINC = new QCheckBox(tr("芯片编号自增"), pnlProgram);
  ckbINC->setObjectName("ckbINC");
  connect(ckbINC, &QCheckBox::clicked, this, &TfrmProgram::ckbINCClick);
  auto* top = new QHBoxLayout(pnlProgram);
  top->setContentsMargins(8, 4, 4, 4);
  top->addWidget(GroupBox, 1);
  auto* side = new QVBoxLayout;
  side->addSpacing(12);
  side->addWidget(ckbINC);
  side->addStretch(1);
  side->addSpacing(kBeepSide + 8);  // the sound picture lies here, on the form
  top->addLayout(side);
  pnlProgram->setMinimumWidth(kProgramWidth);

  // Not laid out: the form moves it out of sight and shows its state through ImageBeep.
  ckbSound = NewSoundBox();
  ckbSound->adjustSize();

  // On the form rather than the panel, so that it still answers while the panel is disabled.
  ImageBeep = NewSoundPicture();

  ProgressBar = NewProgressBar();
  ProgressBar->setFixedHeight(20);

  BtnSetup = new QPushButton(tr("   设 置"), this);
  BtnSetup->setObjectName("BtnSetup");
  BtnSetup->setMinimumSize(96, 30);
  QFont bold = BtnSetup->font();
  bold.setBold(true);
  BtnSetup->setFont(bold);
  QPalette setupPalette = BtnSetup->palette();
  setupPalette.setColor(QPalette::ButtonText, ToQColor(kSetupColour));
  BtnSetup->setPalette(setupPalette);
  BtnSetup->setAutoDefault(false);
  connect(BtnSetup, &QPushButton::clicked, this, &TfrmProgram::BtnSetupClick);

  pnlCNT = new QFrame(this);
  pnlCNT->setObjectName("pnlCNT");
  PaintBox1 = new UnderlineBox(pnlCNT);
  PaintBox1->setObjectName("PaintBox1");
  Label3 = new QLabel(tr("已编程: "), pnlCNT);
  Label3->setObjectName("Label3");
  edCNT = new QLineEdit(QStringLiteral("0"), pnlCNT);
  edCNT->setObjectName("edCNT");
  edCNT->setFrame(false);
  edCNT->setMaxLength(8);
  edCNT->setFixedWidth(74);
  auto* count = new QGridLayout(pnlCNT);
  count->setContentsMargins(0, 0, 0, 0);
  count->setHorizontalSpacing(2);
  // The paint box lies under the label and the field and fills the panel.
  count->addWidget(PaintBox1, 0, 0, 1, 2);
  auto* countRow = new QHBoxLayout;
  countRow->setContentsMargins(4, 5, 8, 5);
  countRow->addWidget(Label3);
  countRow->addWidget(edCNT);
  count->addLayout(countRow, 0, 0, 1, 2);

  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(tr(caption), this);
    b->setObjectName(name);
    b->setMinimumSize(72, 30);
    b->setAutoDefault(false);
    return b;
  };
  BtnProgram = button("BtnProgram", "编 程");
  BtnAutoRun = button("BtnAutoRun", "自 动");
  BtnCancel = button("BtnCancel", "退 出");
  connect(BtnProgram, &QPushButton::clicked, this, &TfrmProgram::BtnProgramClick);
  connect(BtnAutoRun, &QPushButton::clicked, this, &TfrmProgram::BtnAutoRunClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TfrmProgram::BtnCancelClick);

  HintBar1 = NewHintBar();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* head = new QGridLayout;
  head->addWidget(pnlProgram, 0, 0);
  head->addWidget(ImageBeep, 0, 0, Qt::AlignRight | Qt::AlignBottom);
  head->setContentsMargins(0, 0, 24, 0);
  column->addLayout(head);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 6, 8, 8);
  body->setSpacing(12);
  body->addWidget(ProgressBar);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(BtnSetup);
  buttons->addWidget(pnlCNT);
  buttons->addStretch(1);
  buttons->addWidget(BtnProgram);
  buttons->addWidget(BtnAutoRun);
  buttons->addWidget(BtnCancel);
  body->addLayout(buttons);
  body->addStretch(1);
  column->addLayout(body, 1);
  column->addWidget(HintBar1);
  // As large as the captions need, and no larger: longer captions grow the form.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// --- creation and showing ----------------------------------------------------------------------

void TfrmProgram::FormCreate() {
  const CBasicInfo& chip = *host_.chip;
  if (chip.NoRetry) edBgnAdr->setEnabled(false);
  // The layout has not sized the form yet: its smallest laid-out height is what it will show.
  KeepSoundBoxOutOfView(*ckbSound);
  ShowContentRange();
  BuildParameterBoxes();
  const OperationAvailability offered = AvailabilityFor(chip);
  CanErase = offered.CanErase;
  CanBlank = offered.CanBlank;
  CanVerify = offered.CanVerify;
  CanProtect = offered.CanProtect;
  CanUnProtect = offered.CanUnProtect;
  CanReadId = offered.CanReadId;
  WaitingForChip = true;
}

void TfrmProgram::ShowContentRange() {
  const tgZoneInfo& zone = host_.chip->Zone[0];
  ckbCode->setText(QString::fromStdString(zone.Name));
  edBgnAdr->setText(QHex8(zone.Begin));
  edEndAdr->setText(QHex8(zone.End));
}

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

void TfrmProgram::BuildParameterBoxes() {
  const CBasicInfo& chip = *host_.chip;
  const ContentBoxLayout layout =
      LayoutContentBoxes(chip, !host_.app->state->ChipOptions.NANDFLASH,
                         host_.configItems ? host_.configItems() : std::vector<ConfigParameterItem>{});
  const bool unchecked = chip.Rules.Has(ChipRule::ProgramUnchecked);
  for (int i = 0; i < kParameterBoxCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (!layout.shown[at] && !layout.item[at]) continue;
    QCheckBox* b = FindParameterBox(i + 1);
    if (!b) continue;
    const TContentBox& box = layout.parameters[at];
    if (layout.item[at]) {
      b->setProperty("Hint", QString::fromStdString(box.Hint));
      b->setToolTip(QString::fromStdString(box.Hint));
      if (unchecked) b->setChecked(false);
    }
    if (layout.shown[at]) {
      b->setText(QString::fromStdString(box.Caption));
      b->setProperty("Tag", box.Tag);
    } else {
      b->hide();
    }
  }
  if (layout.overflow)
    host_.app->prompt->Ask(Msg(S_Hint), Txt(T_TooManyConfigItems), PromptButtons::Ok, PromptIcon::Information);
}

void TfrmProgram::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous() && !Engine) FormShow();
}

void TfrmProgram::FormShow() {
  setWindowTitle(QString::fromStdString(Msg(S_Program)));
  Shown = false;
  ShowOperationList();
  ResetHiddenCheckBoxes(*this);
  ShowBeepImage();
  SetPanelsEnabled();
  ProgramModuleLinks links{.app = *host_.app,
                           .comm = *host_.comm,
                           .buffer = *host_.buffer,
                           .host = *host_.app->host,
                           .hintBar = HintBar1,
                           .progressBar = ProgressBar,
                           .logMemo = nullptr,
                           .mode = 0,
                           .serialNumbers = host_.serialNumbers,
                           .lpc900 = host_.lpc900};
  Engine = std::make_unique<CProgramModule>(links);
  if (!AutoMode()) {
    BtnAutoRun->hide();
    BtnProgram->show();
    BtnProgram->setFocus();
  } else {
    BtnProgram->hide();
    BtnAutoRun->show();
    OpenOperationSetup(Msg(S_SetOperationList));
    BtnAutoRunClick();
  }
  Shown = true;
  if (host_.chip->Rules.Has(ChipRule::Hcs301)) {
    ckbCode->setChecked(false);
    ckbCode->setEnabled(false);
  }
}

void TfrmProgram::ShowOperationList() {
  HintBar1->Clear();
  HintBar1->AddString(OperationListText(host_.app->state->OperationList));
}

void TfrmProgram::SetPanelsEnabled() {
  const bool on = !host_.app->state->ProjectState.ProtectMode;
  pnlProgram->setEnabled(on);
  pnlCNT->setEnabled(on);
}

// --- closing -------------------------------------------------------------------------------------

// Never during a run: the engine goes with the dialog.
void TfrmProgram::FormClose() {
  AutoRunTimer.Stop();
  Engine.reset();
}

// --- controls ------------------------------------------------------------------------------------

bool TfrmProgram::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      FilterRangeKey(*edBgnAdr, *edEndAdr, watched, *static_cast<QKeyEvent*>(event), *BtnProgram))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TfrmProgram::ckbCodeClick() {
  const bool on = ckbCode->isChecked();
  edBgnAdr->setEnabled(on && !host_.chip->NoRetry);
  edEndAdr->setEnabled(on);
}

void TfrmProgram::OpenOperationSetup(const std::string& caption) {
  if (!BtnProgram->isEnabled() || !host_.operationSetup) return;
  if (host_.operationSetup(this, caption)) ShowOperationList();
}

void TfrmProgram::ckbINCClick() {
  MainState& state = *host_.app->state;
  Hcs301SettingsGroup& hcs = state.Hcs301Settings;
  const bool hcs301 = host_.chip->Rules.Has(ChipRule::Hcs301);
  if (!hcs.Hcs301On && hcs301 && ckbINC->isChecked()) {
    if (host_.hcs301Settings) host_.hcs301Settings(this);
    PutHcs301Serial();
    hcs.Hcs301On = true;
    return;
  }
  if (hcs301) {
    if (Shown) hcs.Hcs301On = false;
    return;
  }
  if (!state.SnSettings.Exist && ckbINC->isChecked()) {
    ckbINC->setChecked(false);
    host_.app->prompt->Ask(Msg(S_Hint), Msg(S_SetSNFirst), PromptButtons::Ok, PromptIcon::Information);
  }
}

void TfrmProgram::PutHcs301Serial() {
  Hcs301SettingsGroup& hcs = host_.app->state->Hcs301Settings;
  if (!hcs.Hcs301Hex) hcs.Hcs301Data = PackedDecimal(hcs.Hcs301Data);
  const std::vector<std::uint8_t> bytes =
      Hcs301SerialBytes(static_cast<std::uint32_t>(hcs.Hcs301Data), hcs.Hcs301Len, hcs.Hcs301Up);
  CZoneBuffer& buffer = *host_.buffer;
  const bool readOnly = buffer.GetReadOnly();
  const bool locked = buffer.GetLocked();
  buffer.SetReadOnly(false);
  buffer.SetLocked(false);
  buffer.SetData(3, kHcs301Offset, static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0, false);
  buffer.SetReadOnly(readOnly);
  buffer.SetLocked(locked);
}

// --- a run ---------------------------------------------------------------------------------------

void TfrmProgram::BtnProgramClick() {
  if (Running() || !Engine) return;
  BtnProgram->setFocus();
  BtnProgram->setEnabled(false);
  {
    RunScope run(*this);
    // The run shows its outcome in the status line and with the sounds.
    static_cast<void>(RunProgram());
  }
  BtnProgram->setEnabled(true);
  BtnProgram->setFocus();
  RunEnded();
}

bool TfrmProgram::ReadCount(std::int64_t& count) {
  return ReadChipCounter(edCNT->text().toStdString(), *host_.app->prompt, count);
}

ProgramSettings TfrmProgram::CollectSettings() const {
  ProgramSettings s;
  s.CodeBox = ContentBoxOf(ckbCode);
  s.ParameterBoxes = {ContentBoxOf(ckbParameter1), ContentBoxOf(ckbParameter2), ContentBoxOf(ckbParameter3),
                      ContentBoxOf(ckbParameter4)};
  s.IncBox = ContentBoxOf(ckbINC);
  s.SoundBox = ContentBoxOf(ckbSound);
  s.BeginText = edBgnAdr->text().toStdString();
  s.EndText = edEndAdr->text().toStdString();
  s.Operations = host_.app->state->OperationList;
  return s;
}

void TfrmProgram::ReportFailure(ErrorCode code) {
  ShowErrorCode(*host_.app, *host_.comm, *HintBar1, code, Engine ? Engine->IdText : std::string());
  SoundErrorLater(code);
}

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
    HintBar1->ClearExceptFirst();
    HintBar1->AddString("");
    ReportFailure(code);
    return code;
  };
  if (ErrorCode r = Engine->BeginRun()) return stopBeforeRun(r);
  state.PinCheckState.PinCheckIgnored = false;
  HintBar1->ClearExceptFirst();
  app.host->SetProgrammerState(1);

  Engine->SetSettings(CollectSettings());
  EroTimer.Stop();
  const std::uint64_t start = app.clock->NowMs();
  pnlProgram->setEnabled(false);
  pnlCNT->setEnabled(false);
  Engine->ChipNumber = static_cast<int>(count + 1);

  const bool serialNumbers = ckbINC->isChecked() && state.SnSettings.Exist;
  const bool plugin = serialNumbers && state.SnSettings.UseUserDll;
  ErrorCode code = ec::Ok;
  if (plugin) {
    code = Engine->CheckSNBeforeProgram();
    if (code == ec::Ok) HintBarAddMessage(*HintBar1, kCategorySuccess, Msg(S_SN_OKBeforePro));
  }
  if (code == ec::Ok) {
    code = Engine->RunOperations(Engine->ChipNumber, false);
    if (serialNumbers && code == ec::Ok) {
      std::string message;
      code = Engine->WriteSNAfterProgram(message);
      const std::string line = code == ec::Ok ? Engine->SnAfterProgramLine(plugin, message) : std::string();
      if (!line.empty()) HintBarAddMessage(*HintBar1, kCategorySuccess, line);
    }
  }
  SetPanelsEnabled();

  // Whatever the end, the chip goes off before the outcome is shown: the operator may take it out
  // then. A chip programmed but left powered is not a success.
  if (const ErrorCode off = Engine->EndRun(); code == ec::Ok) code = off;
  if (code != ec::Ok) {
    ReportFailure(code);
    return code;
  }
  edCNT->setText(QString::number(count + 1));
  const std::string time = TimeTextOf(static_cast<std::uint32_t>(app.clock->NowMs() - start));
  BeepSuccess(comm, *app.host, ckbSound->isChecked());
  ProgressBar->SetProgress(ProgressBar->MaxValue());
  HintBarAddMessage(*HintBar1, kCategorySuccess, time);
  app.host->SetProgrammerState(0);
  return ec::Ok;
}

void TfrmProgram::BtnCancelClick() {
  AutoRunTimer.Stop();
  if (!AutoMode()) {
    if (BtnProgram->isEnabled()) {
      host_.comm->Cancel();
      reject();
      return;
    }
    HintBar1->LastLineFlash(false);
  } else {
    if (BtnAutoRun->isEnabled()) {
      host_.comm->Cancel();
      reject();
      return;
    }
    BtnAutoRun->setEnabled(true);
    HintBarAddMessage(*HintBar1, kCategoryStatus, Msg(S_ExitAutoProgaram));
    HintBar1->LastLineFlash(false);
  }
  host_.comm->Cancel();
}

// --- automatic mode ------------------------------------------------------------------------------

void TfrmProgram::BtnAutoRunClick() {
  BtnAutoRun->setFocus();
  BtnAutoRun->setEnabled(false);
  EroTimer.Stop();
  AutoRunTimer.Start(kAutoTimerMs);
}

void TfrmProgram::ShowPollLine(const std::string& text) {
  if (HintBar1->History().Count() <= 1)
    HintBarAddMessage(*HintBar1, kCategoryStatus, text);
  else
    HintBarEditMessage(*HintBar1, kCategoryStatus, text);
  HintBar1->LastLineFlash(true);
}

void TfrmProgram::AutoTimer() {
  // A poll pumps window messages; a timeout arriving meanwhile waits for the next tick.
  if (Running()) return;
  ErrorCode r = ec::Ok;
  {
    RunScope poll(*this);
    r = Engine->PollSocket();
  }
  if (r == ec::Ok) {
    ++ChipSeenCount;
    ChipMissingCount = 0;
  } else if (r == ec::ChipId) {
    ++ChipMissingCount;
    ChipSeenCount = 0;
  } else {
    AutoRunTimer.Stop();
    ShowErrorCode(*host_.app, *host_.comm, *HintBar1, r, Engine ? Engine->IdText : std::string());
    BtnAutoRun->setEnabled(true);
    BtnAutoRun->setFocus();
    HintBar1->LastLineFlash(false);
    SoundErrorLater(r);
    RunEnded();
    return;
  }
  if (ClosePending() || !AutoRunTimer.Active()) {
    // The user left or stopped the mode during the poll.
    RunEnded();
    return;
  }
  if (WaitingForChip) {
    if (ChipSeenCount < kPollsToDecide) {
      ShowPollLine(Msg(S_InsertANewChip));
      return;
    }
    ChipSeenCount = 0;
    ChipMissingCount = 0;
    AutoRunTimer.Stop();
    ErrorCode run = ec::Ok;
    {
      RunScope chip(*this);
      // RunProgram powers the chip off at its end, also one powered once here.
      run = Engine->PowerOnForRun();
      if (run)
        ReportFailure(run);
      else
        run = RunProgram();
    }
    // The exit button pressed during the run has already left the mode.
    const bool stopped = BtnAutoRun->isEnabled();
    if (run == ec::Ok && !stopped) {
      AutoRunTimer.Start(kAutoTimerMs);
      WaitingForChip = false;
    } else {
      BtnAutoRun->setEnabled(true);
      BtnAutoRun->setFocus();
    }
    RunEnded();
    return;
  }
  if (ChipMissingCount < kPollsToDecide) {
    ShowPollLine(Msg(S_CheckoutChip));
    return;
  }
  ChipSeenCount = 0;
  ChipMissingCount = 0;
  WaitingForChip = true;
}

}  // namespace fb

#include "moc_frm_program.cpp"
