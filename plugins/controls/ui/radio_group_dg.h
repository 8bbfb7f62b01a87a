#pragma once
// TRadioGroupDg: a radio group the user resizes with the mouse at run time. A press near the right
// or bottom edge (the outer 4 pixels) drags that edge, or both at the corner; a drag elsewhere
// moves nothing by itself but reports each move to the owner (OnMoving), which may move the group.
// The group greys while it has the focus and reports that, and every resize, to OnSetFocused.

#include <QGroupBox>
#include <QPoint>
#include <QStringList>
#include <functional>

class QButtonGroup;

namespace fb {

class TRadioGroupDg : public QGroupBox {
 public:
  enum Edge { EdgeNone = 0, EdgeRight = 1, EdgeBottom = 2, EdgeCorner = 3 };

  explicit TRadioGroupDg(QWidget* parent = nullptr);

  std::function<void(QObject* sender)> OnSetFocused;
  std::function<void(QObject* sender)> OnMoving;
  std::function<void(QObject* sender, QMouseEvent* event)> OnMouseMove;

  // The radio buttons, one per text, laid out once when set.
  void SetItems(const QStringList& items);
  QStringList Items() const { return items_; }
  int ItemIndex() const;
  void SetItemIndex(int index);

  bool ButtonDown() const { return buttonDown_; }
  bool MoveMode() const { return moveMode_; }
  int ResizeEdge() const { return edge_; }
  QPoint PressPoint() const { return press_; }
  QPoint ReleasePoint() const { return release_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The focus colour, 0x00BBGGRR as the plug-ins' design stores it.
  static constexpr unsigned kFocusColor = 9802898;
  static constexpr int kEdgeBand = 5;
  void EdgeTest(QPoint p);
  void ApplyResize(QPoint p);
  void SetColor(const QColor& c);

  QStringList items_;
  QButtonGroup* buttons_ = nullptr;
  QPoint press_, release_;
  bool buttonDown_ = false;
  bool moveMode_ = true;
  int edge_ = EdgeNone;
};

}  // namespace fb
