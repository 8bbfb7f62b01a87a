#pragma once
// TfrmFloatInfo: the small floating "Please Waiting..." window shown, without blocking, while the
// programmer's firmware is written. Its picture turns through four frames, one per timer tick.

#include <QPixmap>
#include <QWidget>
#include <array>

class QLabel;
class QTimer;

namespace fb {

class TfrmFloatInfo : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmFloatInfo(QWidget* parent = nullptr);

  // The next frame to draw; shared by every showing, so a new showing goes on where the last
  // one stopped.
  static int NextWaitFrame() { return waitFrameIndex_; }
  static void SetNextWaitFrame(int index) { waitFrameIndex_ = index; }
  static constexpr int kFrames = 4;

  // Shows the window centred on the screen without taking the focus.
  void ShowWaiting();
  const QPixmap& WaitFrame(int index) const { return ui_.ImgWait[static_cast<std::size_t>(index)]; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  static constexpr int kTickMs = 400;
  void SetupUi();
  struct Widgets {
    QWidget* PaintBox = nullptr;
    QLabel* lblInfor = nullptr;
    QTimer* Timer = nullptr;
    std::array<QPixmap, kFrames> ImgWait;
  };
  Widgets ui_;
  static int waitFrameIndex_;
};

}  // namespace fb
