/*
 * Shows a small window with a turning picture while other work goes on. The frames are drawn once
 * at construction; the timer does no drawing itself but asks the picture widget to repaint, and
 * that paint advances the shared frame index. The timer runs from showEvent to hideEvent, so a
 * hidden window causes no repaints.
 */
#include "fusebay/mainwindow/ui/frm_float_info.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/mainwindow/ui/pictures.h"

namespace fb {

int TfrmFloatInfo::waitFrameIndex_ = 0;

namespace {

// Each paint draws the current frame at the top left and moves on to the next.
class WaitPicture : public QWidget {
 public:
  WaitPicture(TfrmFloatInfo* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int index = TfrmFloatInfo::NextWaitFrame();
    p.drawPixmap(0, 0, owner_->WaitFrame(index));
    // After frame 3 comes frame 0. The step is taken by the paint, so a repaint for another
    // reason, such as the window being uncovered, also turns the picture.
    TfrmFloatInfo::SetNextWaitFrame(index >= TfrmFloatInfo::kFrames - 1 ? 0 : index + 1);
  }

 private:
  TfrmFloatInfo* owner_;
};

}  // namespace

TfrmFloatInfo::TfrmFloatInfo(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  SetupUi();
}

void TfrmFloatInfo::SetupUi() {
  setObjectName("frmFloatInfo");
  setAttribute(Qt::WA_ShowWithoutActivating);
  QFont font(SubstituteFace("Verdana"));
  font.setPixelSize(11);
  setFont(font);
  setAutoFillBackground(true);

  for (int i = 0; i < kFrames; ++i) ui_.ImgWait[static_cast<std::size_t>(i)] = DrawWaitFrame(i);
  ui_.PaintBox = new WaitPicture(this);
  ui_.PaintBox->setObjectName("PaintBox");
  ui_.PaintBox->setFixedSize(49, 33);
  ui_.lblInfor = new QLabel("Please Waiting...", this);
  ui_.lblInfor->setObjectName("lblInfor");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 1, 4, 2);
  row->setSpacing(9);
  row->addWidget(ui_.PaintBox, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setContentsMargins(0, 9, 0, 0);
  text->addWidget(ui_.lblInfor);
  text->addStretch(1);
  row->addLayout(text, 1);
  // The window's own size, or more when its text needs it.
  resize(223, 36);
  // Laid out now and not at the first show, so that the width and height ShowWaiting centres by
  // are already the final ones.
  row->activate();
  ui_.Timer = new QTimer(this);
  ui_.Timer->setObjectName("Timer");
  ui_.Timer->setInterval(kTickMs);
  // QWidget::update has several overloads; qOverload<>() picks the one without arguments.
  connect(ui_.Timer, &QTimer::timeout, ui_.PaintBox, qOverload<>(&QWidget::update));
}

void TfrmFloatInfo::ShowWaiting() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // The window's top left goes half its size from the centre: (111, 18) for 223 by 36. Without a
    // screen the window is shown where it stands.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
}

void TfrmFloatInfo::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ui_.Timer->start();
}

void TfrmFloatInfo::hideEvent(QHideEvent* event) {
  ui_.Timer->stop();
  QWidget::hideEvent(event);
}

}  // namespace fb

#include "moc_frm_float_info.cpp"
