/*
 * Drives one chip erase from button press to verdict. A press goes through the pin check, the
 * algorithm and chip power in that order, and a failure at any step ends the attempt with the
 * label and bar reset. StartErase then hands the work to the job, and timer ticks on the dialog's
 * side poll it until ShowResult can collect the code. The Erase button's enabled state doubles as
 * the running flag, which the close handler and a repeated press both consult.
 */
#include "fusebay/operations/ui/frm_erase.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <ctime>
#include <random>

#include "base/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/ui/dialog_pictures.h"
#include "fusebay/controls/ui/form_parts.h"

namespace fb {

int TfrmErase::waitFrame_ = 0;

namespace {

constexpr int kBarMaximum = 100;
constexpr int kBusySteps = 20;

// The wait animation: the frame the timer last gave, in the grey look.
class WaitBox : public QWidget {
 public:
  using QWidget::QWidget;
  // Only stores the frame and asks for a repaint; the drawing happens later in paintEvent, which
  // reads frame_ then.
  void ShowFrame(int frame) {
    frame_ = frame;
    update();
  }
  int Frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawPixmap(0, 1, WaitPicture(frame_));
  }

 private:
  int frame_ = 0;
};

}  // namespace

// app, comm and chip must all be non-null and outlive the dialog: the first two are dereferenced
// for the job, chip in FormCreate. BuildControls has to come before SetSoundSwitch and FormCreate,
// which use the widgets it creates.
TfrmErase::TfrmErase(const EraseDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = false, .cancelsRun = false, .escapeDuringRun = false}, parent),
      timer_([this] { TimerTimer(); }),
      host_(host),
      job_(std::make_unique<CEraseRun>(*host.app, *host.comm)) {
  setObjectName("frmErase");
  setWindowTitle(tr("擦除"));
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  SetSoundSwitch(ui_.ckbSound);
  FormCreate();
}

TfrmErase::~TfrmErase() {
  // Stopped first, so that no tick can reach job_ once it has been released.
  timer_.Stop();
  job_.reset();  // joins a worker still erasing
}

void TfrmErase::BuildControls() {
  ui_.GroupBox1 = new QGroupBox(tr(" 擦除操作 "), this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  auto* wait = new WaitBox(ui_.GroupBox1);
  // Starts from the shared counter, so a new dialog continues the animation where the previous one
  // left it.
  wait->ShowFrame(waitFrame_);
  ui_.PaintBox = wait;
  ui_.PaintBox->setObjectName("PaintBox");
  ui_.PaintBox->setFixedSize(49, 33);
  ui_.lblInfor = NamedLabel(ui_.GroupBox1, "lblInfor", tr("正在"));  // shows the chip's name
  ui_.lblInfor->setMinimumWidth(260);
  ui_.ProgressBar = new QProgressBar(ui_.GroupBox1);
  ui_.ProgressBar->setObjectName("ProgressBar");
  ui_.ProgressBar->setTextVisible(false);
  ui_.ProgressBar->setRange(0, kBarMaximum);
  auto* group = new QGridLayout(ui_.GroupBox1);
  group->addWidget(ui_.PaintBox, 0, 0, Qt::AlignTop);
  group->addWidget(ui_.lblInfor, 0, 1);
  group->addWidget(ui_.ProgressBar, 1, 0, 1, 2);
  group->setColumnStretch(1, 1);

  ui_.ImageBeep = new QLabel(this);
  ui_.ImageBeep->setObjectName("ImageBeep");
  ui_.ImageBeep->setFixedSize(32, 32);
  // The speaker beside it is a picture only: the box says what it switches, the picture shows it.
  ui_.ckbSound = new QCheckBox(tr("声音提示"), this);
  ui_.ckbSound->setObjectName("ckbSound");
  connect(ui_.ckbSound, &QCheckBox::toggled, this, [this] { ShowSoundPicture(); });
  // toggled fires only on a change, so the box's starting state needs this direct call.
  ShowSoundPicture();
  ui_.BtnErase = NewButton("BtnErase", "擦 除");
  ui_.BtnClose = NewButton("BtnClose", "取 消");
  connect(ui_.BtnErase, &QPushButton::clicked, this, &TfrmErase::BtnEraseClick);
  connect(ui_.BtnClose, &QPushButton::clicked, this, &TfrmErase::BtnCloseClick);
  ui_.HintBar1 = NewHintBar();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ui_.ImageBeep);
  buttons->addWidget(ui_.ckbSound);
  buttons->addStretch();
  buttons->addWidget(ui_.BtnErase);
  buttons->addWidget(ui_.BtnClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 4);
  body->addWidget(ui_.GroupBox1);
  body->addLayout(buttons);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addLayout(body);
  form->addWidget(ui_.HintBar1);
}

void TfrmErase::FormCreate() {
  ui_.ProgressBar->hide();
  ui_.PaintBox->hide();
  ui_.ProgressBar->setMaximum(kBarMaximum);
  timer_.Stop();
  ui_.lblInfor->setText(Q(Msg(S_ChipName) + host_.chip->ChipName));
  // The engine sits behind a shared pointer so that copies of the function advance one sequence.
  // minstd_rand yields 1 to 2147483646, which fits an int.
  auto rng = std::make_shared<std::minstd_rand>(static_cast<unsigned>(std::time(nullptr)));
  random_ = [rng] { return static_cast<int>((*rng)()); };
}

void TfrmErase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimised
  // window. Skipping them keeps the hint bar's lines from being cleared in the middle of a run.
  if (!event->spontaneous()) FormShow();
}

void TfrmErase::FormShow() {
  ui_.BtnErase->setFocus();
  ShowOperation();
  ShowSoundPicture();
}

void TfrmErase::ShowSoundPicture() { ui_.ImageBeep->setPixmap(SoundPicture(ui_.ckbSound->isChecked())); }

// Leaves the operation line as the bar's first entry, the one ClearExceptFirst keeps when an erase
// begins.
void TfrmErase::ShowOperation() {
  ui_.HintBar1->Clear();
  ui_.HintBar1->AddString(CategoryLine(kCategoryOperation, "Erase"));
}

// The cast holds because BuildControls puts a WaitBox, and nothing else, into PaintBox.
int TfrmErase::ShownFrame() const { return static_cast<const WaitBox*>(ui_.PaintBox)->Frame(); }

// Disabling BtnErase for any other reason would make the dialog count as busy and refuse to close.
bool TfrmErase::Erasing() const { return !ui_.BtnErase->isEnabled(); }

// --- closing: never while an erase runs ------------------------------------------------------------

void TfrmErase::FormClose() { timer_.Stop(); }

void TfrmErase::BtnCloseClick() {
  if (!Erasing()) reject();
}

// --- an erase --------------------------------------------------------------------------------------

void TfrmErase::BtnEraseClick() {
  if (Erasing()) return;
  CBasicComm& comm = *host_.comm;
  AppContext& app = *host_.app;
  const auto stopBeforeErase = [&](ErrorCode code) {
    // The pin check has shown its own box, if any; the line says why nothing was erased.
    ShowRunStopped(app, comm, *ui_.HintBar1, code);
    ShowNotErased();
    SoundErrorLater(code);
  };
  comm.StartRun();
  // A pin failure returns before this run has switched chip power on, so this path has no
  // power-off, unlike the one below.
  if (ErrorCode pins = comm.CheckPinContact()) return stopBeforeErase(pins);
  ErrorCode r = comm.EnsureAlgorithm();
  // Power is tried only when the algorithm step succeeded; otherwise r keeps that step's code for
  // the message.
  if (!r) r = comm.PowerOnIfNeeded();
  if (r) {
    static_cast<void>(comm.PowerOffIfNeeded());  // the failure shown is the first one
    return stopBeforeErase(r);
  }
  app.state->PinCheckState.PinCheckIgnored = false;
  app.host->SetProgrammerState(1);
  ui_.HintBar1->ClearExceptFirst();
  HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, Msg(S_Erasing));
  StartErase();
}

// Expects the chip to be powered already. If the job cannot start, power is released here; once it
// has started, that is left to ShowResult.
void TfrmErase::StartErase() {
  ui_.ProgressBar->setMaximum(kBarMaximum);
  ui_.ProgressBar->setValue(0);
  timer_.Stop();
  // Cancels an error sound still pending from a failed run, which would otherwise go off during
  // this one.
  EroTimer.Stop();
  if (ErrorCode r = job_->Start()) {
    ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, r);
    static_cast<void>(host_.comm->PowerOffIfNeeded());  // the end of the power frame
    ShowNotErased();
    SoundErrorLater(r);
    return;
  }
  ui_.lblInfor->setText(Q(Msg(S_EraseHint0) + "\n" + Msg(S_EraseHint1)));
  // From here Erasing() is true. It comes after the job has started, so a failed start leaves the
  // button ready for another try.
  ui_.BtnErase->setEnabled(false);
  ui_.ProgressBar->show();
  ui_.PaintBox->show();
  timer_.Start(kTimerMs);
}

// Each tick shows the current frame and then advances the counter, so waitFrame_ holds the next
// frame to draw. The job is polled last, so a finished erase is noticed at the next tick, up to
// about 400 ms late.
void TfrmErase::TimerTimer() {
  // The frame counter goes on from dialog to dialog.
  static_cast<WaitBox*>(ui_.PaintBox)->ShowFrame(waitFrame_);
  waitFrame_ = NextWaitFrame(waitFrame_);
  // The double modulo keeps the step within 0 to 19 even for a negative number: -7 gives -7, then
  // 13, and stays 13, while 27 gives 7. Without a source the step is 0.
  const int step = random_ ? ((random_() % kBusySteps) + kBusySteps) % kBusySteps : 0;
  // The bar shows activity, not progress: its next value comes from the random step, and nothing
  // is read from the job.
  ui_.ProgressBar->setValue(BusyBarNext(ui_.ProgressBar->value(), ui_.ProgressBar->maximum(), step));
  if (!job_->EraseDone()) return;
  // Stopped before the result is handled, so no later tick can finish the same job a second time.
  timer_.Stop();
  ShowResult();
}

void TfrmErase::ShowNotErased() {
  ui_.lblInfor->setText(Q(Msg(S_EraseFailed)));
  ui_.ProgressBar->setValue(0);
  ui_.ProgressBar->hide();
  ui_.PaintBox->hide();
}

// Called once per run, after EraseDone has reported true. Finish must come first, since both
// branches depend on its code.
void TfrmErase::ShowResult() {
  AppContext& app = *host_.app;
  CBasicComm& comm = *host_.comm;
  // Joins the worker and powers the chip off.
  const ErrorCode code = job_->Finish();
  if (code == ec::Ok) {
    // The random steps can leave the bar anywhere, so success fills it explicitly.
    ui_.ProgressBar->setValue(ui_.ProgressBar->maximum());
    ui_.lblInfor->setText(Q(Msg(S_EraseSuccess)));
    HintBarEditMessage(*ui_.HintBar1, kCategoryStatus, Msg(S_EraseSuccess));
    ui_.PaintBox->hide();
    HintBarAddMessage(*ui_.HintBar1, kCategorySuccess, TimeTextOf(job_->ElapsedMs()));
    BeepSuccess(comm, *app.host, ui_.ckbSound->isChecked());
    app.host->SetProgrammerState(0);
  } else {
    // The erase's own code says why: in red, beside the failure.
    ui_.lblInfor->setText(Q(Msg(S_EraseFailed)));
    HintBarEditMessage(*ui_.HintBar1, kCategoryError, Msg(S_EraseFailed) + " " + Msg(ReporterMessage(code)));
    MarkLinkLost(*app.host, code);
    // The sound is delayed, and pressing Erase again before it fires lets StartErase cancel it.
    EroTimer.Start(kErrorSoundDelayMs);
    app.host->SetProgrammerState(2);
  }
  // Ends the running state for success and failure alike, so the dialog can be closed or the erase
  // repeated.
  ui_.BtnErase->setEnabled(true);
  ui_.BtnErase->setFocus();
  // Power is released whatever the outcome, but a failure to do so is reported only after a
  // successful erase; otherwise the erase's own error stays the one shown.
  if (ErrorCode off = comm.PowerOffIfNeeded(); off && code == ec::Ok)
    HintBarAddMessage(*ui_.HintBar1, kCategoryError, " " + Msg(ReporterMessage(off)));
}

}  // namespace fb

#include "moc_frm_erase.cpp"
