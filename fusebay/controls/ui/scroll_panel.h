#pragma once
// A panel larger than its parent that the user pans by dragging it; each edge stays outside the
// parent's, and an axis stops following the pointer once an edge has been reached.

#include <QFrame>
#include <functional>

#include "fusebay/controls/scroll_panel_model.h"

namespace fb {

class TScrollPanel : public QFrame {
  Q_OBJECT

 public:
  using MouseCallback = std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                           int x, int y)>;

  explicit TScrollPanel(QWidget* parent = nullptr);

  virtual void LeftMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void LeftMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual void WhenMouseMove(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

  // Called after the panel's own handling of each.
  MouseCallback OnLeftMouseDown, OnLeftMouseUp, OnMouseMoved;

  const ScrollPanelModel& Pan() const { return pan_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  ScrollPanelModel pan_;
};

}  // namespace fb
