#pragma once
// TSpeedButtonEx: a flat button that shows one picture while the pointer is away (PicIdle) and
// another while it is over it (PicActive). A click released outside the button returns it to its
// idle picture at once.

#include <QEvent>
#include <QPixmap>
#include <QPoint>
#include <QToolButton>
#include <functional>

namespace fb {

class TSpeedButtonEx : public QToolButton {
 public:
  explicit TSpeedButtonEx(QWidget* parent = nullptr);

  const QPixmap& PicIdle() const { return idle_; }
  const QPixmap& PicActive() const { return active_; }
  // Both copy the picture; the idle one shows at once while the pointer is away.
  void SetPicIdle(const QPixmap& p);
  void SetPicActive(const QPixmap& p);
  // The picture shown now.
  const QPixmap& Glyph() const { return glyph_; }
  bool Entered() const { return entered_; }

  std::function<void(QEvent& message)> OnMouseEnter;
  std::function<void(QEvent& message)> OnMouseLeave;
  // Where the pointer is, in the button's coordinates (tests set their own).
  std::function<QPoint()> PointerPos;

  void MouseEntered(QEvent& message);
  void MouseLeft(QEvent& message);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ShowGlyph(const QPixmap& p);

  QPixmap idle_, active_, glyph_;
  bool entered_ = false;
};

}  // namespace fb
