#pragma once
// TCaretScrollArea: what the text-grid editors (hex editor, fuse-map editor) share as widgets: a
// blinking XOR caret, the drag auto-scroll timer, scroll bars synchronised after the event that
// changed them, a data font made from the widget's font, and a tiny size grown to a usable one.
// The editors keep their own view rules; this class only turns Qt's clock and events into calls.

#include <QAbstractScrollArea>
#include <QFont>
#include <QPainter>
#include <QTimer>
#include <optional>

namespace fb {

// The editors' views name the same navigation keys.
template <class Key>
std::optional<Key> NavigationKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    case Qt::Key_End: return Key::End;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    default: return std::nullopt;
  }
}

class TCaretScrollArea : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // One tick of the drag auto-scroll (the timer's, callable by tests).
  virtual void AutoScrollTick() = 0;

 protected:
  TCaretScrollArea(QWidget* parent, int repeatPeriodMs);

  // The widget font at its size, made by EzCreateFont for the viewport.
  QFont MakeDataFont();
  // Called when the widget's font changed: drop measured fonts and lay out again.
  virtual void FontChanged() = 0;
  // Puts the scroll bars where the view says (called after the event that changed them).
  virtual void SyncScrollBars() = 0;
  void ScrollBarsChangedLater();
  // True while SyncScrollBars moves the bars: their valueChanged is then not the user's.
  bool Syncing() const { return syncing_; }
  class SyncGuard {
   public:
    explicit SyncGuard(TCaretScrollArea& area) : area_(area) { area_.syncing_ = true; }
    ~SyncGuard() { area_.syncing_ = false; }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;
   private:
    TCaretScrollArea& area_;
  };

  void StartRepeat() { repeatTimer_.start(); }
  void StopRepeat() { repeatTimer_.stop(); }
  void StartBlink();
  void StopBlink() { blinkTimer_.stop(); }
  // The caret shows at once after a key, a click or a focus change.
  void ShowCaretNow() { caretPhase_ = true; }

  template <class Box>
  void PaintCaret(QPainter& p, const std::optional<Box>& caret) {
    if (!caret || !hasFocus() || !caretPhase_) return;
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret->x, caret->y, caret->w, caret->h, Qt::white);
  }

  // A window smaller than 10 pixels a side grows to a usable size; true when it was resized.
  bool GrowTinySize(int (*fitSide)(int));

  void changeEvent(QEvent* event) override;

 private:
  QTimer repeatTimer_;
  QTimer blinkTimer_;
  bool caretPhase_ = true;
  bool barsPending_ = false;
  bool syncing_ = false;
};

}  // namespace fb
