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

#include "fusebay/common/messages.h"
#include "fusebay/common/ui/qt_text.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/operations/program_module.h"
#include "fusebay/operations/ui/dialog_pictures.h"

namespace fb {

int TfrmErase::WaitFrame = 0;

namespace {

constexpr int kBarMaximum = 100;
constexpr int kBusySteps = 20;

// The wait animation: the frame the timer last gave, in the grey look.
class WaitBox : public QWidget {
 public:
  using QWidget::QWidget;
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

TfrmErase::TfrmErase(const EraseDialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = false, .cancelsRun = false, .escapeDuringRun = false}, parent),
      Timer([this] { TimerTimer(); }),
      host_(host),
      job_(std::make_unique<CEraseJob>(*host.app, *host.comm)) {
  setObjectName("frmErase");
  setWindowTitle(tr("擦除"));
  QFont font(SubstituteFace(QString::fromUtf8("宋体")));
  font.setPixelSize(12);
  setFont(font);
  BuildControls();
  SetSoundSwitch(ckbSound);
  FormCreate();
}

TfrmErase::~TfrmErase() {
  Timer.Stop();
  job_.reset();  // joins a worker still erasing
}

void TfrmErase::BuildControls() {
  GroupBox1 = new QGroupBox(tr(" 擦除操作 "), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* wait = new WaitBox(GroupBox1);
  wait->ShowFrame(WaitFrame);
  PaintBox = wait;
  PaintBox->setObjectName("PaintBox");
  PaintBox->setFixedSize(49, 33);
  lblInfor = new QLabel(tr("正在"), GroupBox1);
  lblInfor->setObjectName("lblInfor");
  lblInfor->setMinimumWidth(260);
  ProgressBar = new QProgressBar(GroupBox1);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setTextVisible(false);
  ProgressBar->setRange(0, kBarMaximum);
  auto* group = new QGridLayout(GroupBox1);
  group->addWidget(PaintBox, 0, 0, Qt::AlignTop);
  group->addWidget(lblInfor, 0, 1);
  group->addWidget(ProgressBar, 1, 0, 1, 2);
  group->setColumnStretch(1, 1);

  ImageBeep = new QLabel(this);
  ImageBeep->setObjectName("ImageBeep");
  ImageBeep->setFixedSize(32, 32);
  ImageBeep->setPixmap(SoundPicture(true));
  // The speaker beside it is a picture only: the box says what it switches.
  ckbSound = new QCheckBox(tr("声音提示"), this);
  ckbSound->setObjectName("ckbSound");
  BtnErase = NewButton("BtnErase", "擦 除");
  BtnClose = NewButton("BtnClose", "取 消");
  connect(BtnErase, &QPushButton::clicked, this, &TfrmErase::BtnEraseClick);
  connect(BtnClose, &QPushButton::clicked, this, &TfrmErase::BtnCloseClick);
  HintBar1 = NewHintBar();

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ImageBeep);
  buttons->addWidget(ckbSound);
  buttons->addStretch();
  buttons->addWidget(BtnErase);
  buttons->addWidget(BtnClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 4);
  body->addWidget(GroupBox1);
  body->addLayout(buttons);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->addLayout(body);
  form->addWidget(HintBar1);
}

void TfrmErase::FormCreate() {
  ProgressBar->hide();
  PaintBox->hide();
  ProgressBar->setMaximum(kBarMaximum);
  Timer.Stop();
  lblInfor->setText(Q(Msg(S_ChipName) + host_.chip->ChipName));
  auto rng = std::make_shared<std::minstd_rand>(static_cast<unsigned>(std::time(nullptr)));
  Random = [rng] { return static_cast<int>((*rng)()); };
}

void TfrmErase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfrmErase::FormShow() {
  BtnErase->setFocus();
  ShowOperation();
}

void TfrmErase::ShowOperation() {
  HintBar1->Clear();
  HintBar1->AddString(CategoryLine(kCategoryOperation, "Erase"));
}

int TfrmErase::ShownFrame() const { return static_cast<const WaitBox*>(PaintBox)->Frame(); }

bool TfrmErase::Erasing() const { return !BtnErase->isEnabled(); }

// --- closing: never while an erase runs ------------------------------------------------------------

void TfrmErase::FormClose() { Timer.Stop(); }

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
    HintBar1->ClearExceptFirst();
    HintBar1->AddString("");
    ShowErrorCode(app, comm, *HintBar1, code);
    SoundErrorLater(code);
  };
  if (ErrorCode pins = comm.CheckPinContact()) return stopBeforeErase(pins);
  ErrorCode r = comm.EnsureAlgorithm();
  if (!r) r = comm.PowerOnIfNeeded();
  if (r) {
    static_cast<void>(comm.PowerOffIfNeeded());  // the failure shown is the first one
    return stopBeforeErase(r);
  }
  app.state->PinCheckState.PinCheckIgnored = false;
  app.host->SetProgrammerState(1);
  HintBar1->ClearExceptFirst();
  HintBarAddMessage(*HintBar1, kCategoryStatus, Msg(S_Erasing));
  StartErase();
}

void TfrmErase::StartErase() {
  ProgressBar->setMaximum(kBarMaximum);
  ProgressBar->setValue(0);
  Timer.Stop();
  EroTimer.Stop();
  if (ErrorCode r = job_->Start()) {
    ShowErrorCode(*host_.app, *host_.comm, *HintBar1, r);
    static_cast<void>(host_.comm->PowerOffIfNeeded());  // the end of the power frame
    SoundErrorLater(r);
    return;
  }
  lblInfor->setText(Q(Msg(S_EraseHint0) + "\n" + Msg(S_EraseHint1)));
  BtnErase->setEnabled(false);
  ProgressBar->show();
  PaintBox->show();
  Timer.Start(kTimerMs);
}

void TfrmErase::TimerTimer() {
  // The frame counter goes on from dialog to dialog.
  static_cast<WaitBox*>(PaintBox)->ShowFrame(WaitFrame);
  WaitFrame = NextWaitFrame(WaitFrame);
  const int step = Random ? ((Random() % kBusySteps) + kBusySteps) % kBusySteps : 0;
  ProgressBar->setValue(BusyBarNext(ProgressBar->value(), ProgressBar->maximum(), step));
  if (!job_->EraseDone()) return;
  Timer.Stop();
  ShowResult();
}

void TfrmErase::ShowResult() {
  AppContext& app = *host_.app;
  CBasicComm& comm = *host_.comm;
  // Joins the worker and powers the chip off.
  const ErrorCode code = job_->Finish();
  if (code == ec::Ok) {
    ProgressBar->setValue(ProgressBar->maximum());
    lblInfor->setText(Q(Msg(S_EraseSuccess)));
    HintBarEditMessage(*HintBar1, kCategoryStatus, Msg(S_EraseSuccess));
    PaintBox->hide();
    HintBarAddMessage(*HintBar1, kCategorySuccess, TimeTextOf(job_->ElapsedMs()));
    BeepSuccess(comm, *app.host, ckbSound->isChecked());
    app.host->SetProgrammerState(0);
  } else {
    // The erase's own code says why: in red, beside the failure.
    lblInfor->setText(Q(Msg(S_EraseFailed)));
    HintBarEditMessage(*HintBar1, kCategoryError, Msg(S_EraseFailed) + " " + Msg(ReporterMessage(code)));
    if (code == ec::Communication) app.host->SetLinkStatus(false);
    EroTimer.Start(kErrorSoundDelayMs);
    app.host->SetProgrammerState(2);
  }
  BtnErase->setEnabled(true);
  BtnErase->setFocus();
  if (ErrorCode off = comm.PowerOffIfNeeded(); off && code == ec::Ok)
    HintBarAddMessage(*HintBar1, kCategoryError, " " + Msg(ReporterMessage(off)));
}

}  // namespace fb

#include "moc_frm_erase.cpp"
