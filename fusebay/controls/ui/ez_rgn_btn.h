#pragma once
// A push button drawn from pictures: idle, hover, pressed and disabled, a caption over them, an
// optional focus rectangle, auto-repeat while held, and an optional outline cut from the idle
// picture. Its enabled flag is its own: a "disabled" button still gets input and ignores it.

#include <QImage>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "fusebay/controls/ez_rgn_btn_state.h"

namespace fb {

using TImageList = QList<QImage>;

class TEzRgnBtn : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool AutoRepeat READ AutoRepeat WRITE SetAutoRepeat)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(bool Disabled READ Disabled)
  Q_PROPERTY(bool DrawFocus READ DrawFocus WRITE SetDrawFocus)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TEzRgnBtn(QWidget* parent = nullptr);
  ~TEzRgnBtn() override;

  bool AutoRepeat() const { return state_.AutoRepeat(); }
  void SetAutoRepeat(bool on);
  bool Enabled() const { return state_.Enabled(); }
  void SetEnabled(bool enabled);
  bool Disabled() const { return !Enabled(); }
  bool DrawFocus() const { return drawFocus_; }
  void SetDrawFocus(bool on) { drawFocus_ = on; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

  // The stored pictures; the Get... ones apply the fall-backs.
  const QImage& PicIdle() const { return picIdle_; }
  const QImage& PicUp() const { return picUp_; }
  const QImage& PicDown() const { return picDown_; }
  const QImage& PicDsbld() const { return picDsbld_; }
  void SetPicIdle(const QImage& picture);
  void SetPicUp(const QImage& picture);
  void SetPicDown(const QImage& picture);
  void SetPicDsbld(const QImage& picture);
  const QImage& GetPicIdle() const;
  const QImage& GetPicUp() const;
  const QImage& GetPicDown() const;
  const QImage& GetPicDsbld() const;
  // The picture the state shows now.
  const QImage& ShownPicture() const;

  TPaintMode PaintMode() const { return paintMode_; }
  void SetPaintMode(TPaintMode mode);
  bool Cropped() const { return cropped_; }
  // Referenced, not owned: its first four images fill the idle, up, down and disabled pictures.
  const TImageList* ImageList() const { return imageList_; }
  void SetImageList(const TImageList* list);

  // Shows the pressed picture for ms milliseconds (100 for 0).
  void Down(long ms);
  void Click();
  // The timers' ticks.
  virtual void TimerExpired(QObject* sender = nullptr);
  void FOnDownTimerProc(QObject* sender = nullptr);
  bool RepeatTimerRuns() const { return repeatRuns_; }
  bool DownTimerRuns() const { return downRuns_; }
  int DownInterval() const { return downTimer_.interval(); }
  // Tests tick the timers themselves: with manual timers nothing ticks on its own.
  void SetTimersManual(bool manual);

  const EzRgnBtnState& State() const { return state_; }
  // Where the caption starts in the current font.
  EzCaptionOrigin CaptionPos() const;

 signals:
  void OnClick();
  void OnMouseDown(QPoint pos, Qt::KeyboardModifiers modifiers);
  void OnMouseUp(QPoint pos, Qt::KeyboardModifiers modifiers);
  void OnMouseEnter();
  void OnMouseLeave();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  static constexpr int kRepeatMs = 300;
  static constexpr int kInitialSide = 15;
  static constexpr int kDefaultDownMs = 100;
  // Takes the shown picture's size and paints at once.
  void PictureChanged();
  void CheckRepeatTimer();
  void CropCanvas();
  void UncropCanvas();
  void Fire(const EzRgnBtnState::Events& events, QPoint pos, Qt::KeyboardModifiers modifiers);
  void HandleEnter();
  void HandleLeave();

  EzRgnBtnState state_;
  bool drawFocus_ = false;
  QString caption_;
  QImage picIdle_, picUp_, picDown_, picDsbld_;
  TPaintMode paintMode_ = pmNormal;
  bool cropped_ = false;
  const TImageList* imageList_ = nullptr;
  QTimer repeatTimer_, downTimer_;
  bool repeatRuns_ = false, downRuns_ = false, manualTimers_ = false;
};

}  // namespace fb
