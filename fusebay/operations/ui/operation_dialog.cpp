#include "fusebay/operations/ui/operation_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/sound_picture.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"

namespace fb {
namespace {

// Clicks on the sound picture, whatever filters the dialog keeps for its own controls.
class PictureClicks : public QObject {
 public:
  PictureClicks(TOperationDialog& dialog, QObject* parent) : QObject(parent), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      dialog_.ImageBeepClick();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TOperationDialog& dialog_;
};

}  // namespace

TOperationDialog::TOperationDialog(CBasicComm* comm, CloseRules rules, QWidget* parent)
    : TGuardedDialog(rules, parent), EroTimer([this] { EroTimerTimer(); }), comm_(comm) {}

// Only reached once the dialog has closed, so never during a run.
TOperationDialog::~TOperationDialog() { EroTimer.Stop(); }

void TOperationDialog::SetSoundSwitch(QCheckBox* box, QLabel* picture) {
  soundBox_ = box;
  soundPicture_ = picture;
  if (picture) picture->installEventFilter(new PictureClicks(*this, picture));
}

QLabel* TOperationDialog::NewSoundPicture(QWidget* parent) {
  auto* picture = new QLabel(parent ? parent : this);
  picture->setObjectName("ImageBeep");
  picture->setFixedSize(32, 32);
  picture->setCursor(Qt::PointingHandCursor);
  return picture;
}

QCheckBox* TOperationDialog::NewSoundBox() {
  auto* box = new QCheckBox(tr("声音提示"), this);
  box->setObjectName("ckbSound");
  return box;
}

QPushButton* TOperationDialog::NewButton(const char* name, const char* caption) {
  auto* b = new QPushButton(tr(caption), this);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setMinimumSize(80, 28);
  return b;
}

TProBar* TOperationDialog::NewProgressBar(QWidget* parent) {
  auto* bar = new TProBar(parent ? parent : this);
  bar->setObjectName("ProgressBar");
  bar->setMinimumHeight(20);
  return bar;
}

THintBar* TOperationDialog::NewHintBar() {
  THintBar* bar = NewDialogHintBar(this);
  // The operation's head line and the run's latest lines at one glance, not one line at a time.
  bar->SetRows(kHintBarRows);
  return bar;
}

bool TOperationDialog::SoundOn() const { return soundBox_ && soundBox_->isChecked(); }

void TOperationDialog::ShowBeepImage() {
  if (soundPicture_) soundPicture_->setPixmap(SoundPicture(SoundOn()));
}

void TOperationDialog::ImageBeepClick() {
  if (!soundBox_) return;
  soundBox_->setChecked(!soundBox_->isChecked());
  ShowBeepImage();
}

void TOperationDialog::EroTimerTimer() {
  if (comm_) BeepError(*comm_, SoundOn());
  EroTimer.Stop();
}

void TOperationDialog::SoundErrorLater(ErrorCode code) {
  if (code != ec::UserCancel) EroTimer.Start(kErrorSoundDelayMs);
}

void TOperationDialog::CancelRun() {
  if (comm_) comm_->Cancel();
}

}  // namespace fb

#include "moc_operation_dialog.cpp"
