#include "fusebay/operations/ui/operation_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "fusebay/controls/ui/caption_button.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"
#include "fusebay/controls/ui/sound_picture.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"

namespace fb {
namespace {

// Clicks on the sound picture, whatever filters the dialog keeps for its own controls; and the
// keyboard's way to it: the picture is the Tab stop the sound box, kept out of view, is not.
// Space toggles it as it does a check box, and while it has the focus it shows the focus frame.
class PictureClicks : public QObject {
 public:
  PictureClicks(TOperationDialog& dialog, QLabel& picture) : QObject(&picture), dialog_(dialog) {
    picture.setFocusPolicy(Qt::TabFocus);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: dialog_.ImageBeepClick(); return true;
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) break;
        dialog_.ImageBeepClick();
        return true;
      case QEvent::Paint: {
        auto& picture = static_cast<QLabel&>(*watched);
        if (!picture.hasFocus()) break;
        // The picture as the label draws it, and the focus frame on it.
        QPainter p(&picture);
        p.drawPixmap(0, (picture.height() - picture.pixmap().height()) / 2, picture.pixmap());
        QStyleOptionFocusRect frame;
        frame.initFrom(&picture);
        picture.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, &picture);
        return true;
      }
      default: break;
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
  if (picture) picture->installEventFilter(new PictureClicks(*this, *picture));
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

void TOperationDialog::KeepSoundBoxOutOfView(QCheckBox& box) {
  box.move(box.x(), kOutOfViewTop);
  box.setHidden(false);
  // No Tab stop where no one sees it: the picture takes the keys.
  box.setFocusPolicy(Qt::NoFocus);
}

QPushButton* TOperationDialog::NewButton(const char* name, const char* caption) {
  auto* b = new TCaptionButton(tr(caption), this, name, 80);
  b->setAutoDefault(false);
  b->setMinimumHeight(28);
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

TOperationDialog::OperationForm TOperationDialog::BuildOperationForm(const OperationFormPlan& plan,
                                                                    const std::function<FormContent()>& content) {
  OperationForm f;
  FormContent c;
  auto addContent = [&c](QBoxLayout& to, int stretch) {
    if (c.widget) to.addWidget(c.widget, stretch);
    if (c.layout) to.addLayout(c.layout, stretch);
  };
  auto row = [&f, &c] {
    auto* buttons = new QHBoxLayout;
    if (c.rowLead) buttons->addWidget(c.rowLead);
    return buttons;
  };

  if (plan.look == FormLook::SoundBoxInRow) {
    c = content();
    f.soundBox = NewSoundBox();
    f.soundBox->setChecked(true);
    if (plan.stillPicture) {
      f.soundPicture = new QLabel(this);
      f.soundPicture->setObjectName("ImageBeep");
    }
    auto plainButton = [this](const FormButton& b) { return new TCaptionButton(tr(b.caption), this, b.name); };
    f.run = plainButton(plan.run);
    f.exit = plainButton(plan.exit);
    if (plan.progressBar) {
      f.progressBar = new TProBar(this);
      f.progressBar->setObjectName("ProgressBar");
      f.progressBar->setFixedHeight(16);
      if (plan.progressHidden) f.progressBar->hide();
    }
    f.hintBar = new THintBar(this);
    f.hintBar->setObjectName("HintBar1");
    // As many lines at one glance as the other operation dialogs show.
    f.hintBar->SetRows(kHintBarRows);

    QHBoxLayout* buttons = row();
    if (f.soundPicture) buttons->addWidget(f.soundPicture);
    buttons->addWidget(f.soundBox);
    buttons->addStretch();
    buttons->addWidget(f.run);
    buttons->addWidget(f.exit);
    auto* form = new QVBoxLayout(this);
    addContent(*form, 0);
    if (f.progressBar) form->addWidget(f.progressBar);
    form->addLayout(buttons);
    form->addWidget(f.hintBar);
    SetSoundSwitch(f.soundBox);
    return f;
  }

  f.soundPicture = NewSoundPicture();
  // Outside the layout: FormCreate or FormShow keeps it out of view.
  f.soundBox = NewSoundBox();
  if (plan.contentBeforeBar) c = content();
  f.progressBar = NewProgressBar();
  f.run = NewButton(plan.run.name, plan.run.caption);
  f.exit = NewButton(plan.exit.name, plan.exit.caption);
  f.hintBar = NewHintBar();
  if (!plan.contentBeforeBar) c = content();

  auto* top = new QHBoxLayout;
  addContent(*top, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(f.soundPicture);
  side->addStretch();
  top->addLayout(side);
  QHBoxLayout* buttons = row();
  buttons->addStretch();
  buttons->addWidget(f.run);
  buttons->addWidget(f.exit);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(8, 8, 8, 4);
  body->addLayout(top);
  body->addWidget(f.progressBar);
  body->addLayout(buttons);
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(4);
  form->addLayout(body);
  form->addWidget(f.hintBar);
  SetSoundSwitch(f.soundBox, f.soundPicture);
  return f;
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
