#pragma once
// A painted stand-in for a label, radio button, check box, edit box, combo box, group box, panel
// or page control on the design surface. Dragging reports moves or resizes it; clicks into a
// container ask the host to create a control there; a focused one shows eight handles.

#include <QString>
#include <QWidget>
#include <array>

#include "fusebay/controls/drag_control_layout.h"
#include "fusebay/controls/ui/design_drag.h"

namespace fb {

class CaptionPanel;
class TabSheetPanel;

class TDragControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(int Style READ GetControlStyle WRITE SetControlStyle)

 public:
  // Sized by style; a page control gets four pages and its 32 tab sheets.
  TDragControl(QWidget* owner, e_Control_Style style);
  ~TDragControl() override;

  int GetControlStyle() const { return style_; }
  // Stores the style and repaints; the size and the tab sheets stay as they are.
  void SetControlStyle(int style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  bool Focused() const { return focused_; }
  QString Caption() const { return caption_; }
  int PageCount() const { return pageCount_; }
  int ActivePage() const { return activePage_; }
  const DragTracker& Drag() const { return drag_.Tracker(); }

  // The tab sheet of a page of a page control; null for another style or an index past the pages.
  CaptionPanel* GetTabSheet(int index) const;
  int FocusOnePage(QPoint p) const;

  // A press on a tab sheet drags the control; it asks the host for a control on the active page.
  void TabSheetMouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);
  // Not bound to the tab sheets; for hosts that route a sheet's moves and releases themselves.
  void TabSheetMouseMove(QObject* sender, Qt::KeyboardModifiers shift, int X, int Y);
  void TabSheetMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int X, int Y);

 signals:
  void OnMoving();
  void OnCreatingControl(QObject* Sender, int Line, int Row, int Page);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TabSheetPanel;

  void PointerMoved(QPoint p, bool leftButton);
  void PointerReleased(QPoint p);
  void SetActivePage(int page);
  // Places the page's sheets in the body and shows only the active one.
  void PlaceTabSheets();

  void PaintFocusRect(QPainter& p);
  void DrawARect(QPainter& p, int x, int y);
  void DrawCaption(QPainter& p, int x, int top);
  void DrawALabel(QPainter& p);
  void DrawARadioButton(QPainter& p);
  void DrawACheckBox(QPainter& p);
  void DrawAEdit(QPainter& p);
  void DrawAComboBox(QPainter& p);
  void DrawAGroupBox(QPainter& p);
  void DrawAPanel(QPainter& p);
  void DrawAPageControl(QPainter& p, int pages, int active);

  DesignDrag drag_;
  std::uint8_t style_;
  TColor color_ = clBtnFace;
  QString caption_;
  bool focused_ = false;
  std::array<TabSheetPanel*, kTabSheetCount> tabSheets_{};
  int pageCount_ = 0;
  int activePage_ = 0;
};

}  // namespace fb
