#pragma once
// The glyph editor: a pixel matrix shown enlarged as a grid of cells, edited with the mouse,
// filled from text rendered in any installed font, and handed out as bytes in four layouts.

#include <QFont>
#include <QString>
#include <QWidget>

#include "fusebay/controls/glyph_matrix.h"

class QScrollBar;

namespace fb {

class TZimo : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Space READ Space WRITE SetSpace)
  Q_PROPERTY(int MaxHPixels READ GetHPixels WRITE SetHPixels)
  Q_PROPERTY(int MaxVPixels READ GetVPixels WRITE SetVPixels)
  Q_PROPERTY(bool HorizonDisplay READ HorizonDisplay WRITE SetHorizonDisplay)
  Q_PROPERTY(bool ShowGrid READ ShowGrid WRITE SetShowGrid)

 public:
  explicit TZimo(QWidget* owner);

  // Cell size in screen pixels; below 1 counts as 1.
  int Space() const { return space_; }
  void SetSpace(int space);
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool show);
  // True: pixel (r, c) in screen column c, line r. False (the default): transposed, the matrix's
  // rows running down the screen as columns.
  bool HorizonDisplay() const { return horizonDisplay_; }
  void SetHorizonDisplay(bool horizon);

  const CGlyphMatrix& Matrix() const { return matrix_; }
  CGlyphMatrix& Matrix() { return matrix_; }

  // Editing; everything that changes the matrix repaints.
  void ClearBuff();
  // Appends text rendered in Font below the matrix, without top and bottom blank rows. True with
  // nothing appended for an empty text or one that renders to nothing; false when the matrix
  // already has more than 999 rows.
  bool AddData(const QString& text, int top, int bottom);
  // Renders text in Font into Rendering(); false, the rendering unchanged, when there is nothing
  // to render.
  bool TextToPixel(const QString& text, int top, int bottom);
  const GlyphRendering& Rendering() const { return rendering_; }
  // The font TextToPixel draws with: Font's face at Font's point size on this screen.
  QFont RenderFont() const;
  // Blank rows that every character of text has at its top and bottom; 0xFFFFFF for an empty text.
  void MaxHeight(const QString& text, int& top, int& bottom);

  bool IfColNull(int byteIndex, int bit) const { return matrix_.IfColNull(byteIndex, bit); }
  bool IfRowNull(int r) const { return matrix_.IfRowNull(r); }
  bool DelACol(int c) { return Changed(matrix_.DelACol(c)); }
  bool DelARow(int r) { return Changed(matrix_.DelARow(r)); }
  bool InSertACol(int c) { return Changed(matrix_.InSertACol(c)); }
  bool InSertARow(int r) { return Changed(matrix_.InSertARow(r)); }
  bool MoveLeft() { return Changed(matrix_.MoveLeft()); }
  bool MoveRight() { return Changed(matrix_.MoveRight()); }
  bool MoveTop() { return Changed(matrix_.MoveTop()); }
  bool MoveBottom() { return Changed(matrix_.MoveBottom()); }
  bool AutoRemoveNull() { return Changed(matrix_.AutoRemoveNull()); }
  bool RowColConvert() { return matrix_.RowColConvert(); }
  void ClearInvalid() { matrix_.ClearInvalid(); }
  int GetHPixels() const { return matrix_.GetHPixels(); }
  int GetVPixels() const { return matrix_.GetVPixels(); }
  void SetHPixels(int n);
  void SetVPixels(int n);
  GlyphBytes GetHorNormal() { return matrix_.GetHorNormal(); }
  GlyphBytes GetHorInverse() { return matrix_.GetHorInverse(); }
  GlyphBytes GetVerNormal() { return matrix_.GetVerNormal(); }
  GlyphBytes GetVerInverse() { return matrix_.GetVerInverse(); }

  // View.
  void CalculatePaintingDetails();
  void SetScrollbarRanges();
  void MoveScrollPositionY(int delta, bool repaint);
  void MoveScrollPositionX(int delta, bool repaint);
  void SetScrollPositionY(int position, bool repaint);
  void SetScrollPositionX(int position, bool repaint);
  void GetRowColFromPoint(QPoint p, int& row, int& col) const;
  int VScrollRange() const { return vRange_; }
  int HScrollRange() const { return hRange_; }
  int VScrollPosition() const { return vPos_; }
  int HScrollPosition() const { return hPos_; }
  QScrollBar* VerticalScrollBar() const { return vBar_; }
  QScrollBar* HorizontalScrollBar() const { return hBar_; }

 signals:
  // Row and Col are the screen line and column of the cell under the pointer.
  void OnPositionChange(int Row, int Col);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool Changed(bool changed);
  // The matrix pixel a screen cell shows; false outside the matrix.
  bool PixelOfCell(int row, int col, int& r, int& c) const;
  void ScrollAction(Qt::Orientation orientation, int action);
  void SetScrollPosition(Qt::Orientation orientation, int position, bool repaint);
  void PaintGrid(QPainter& p);
  void PaintCharacter(QPainter& p);

  CGlyphMatrix matrix_;
  GlyphRendering rendering_;
  int space_ = 8;
  bool showGrid_ = true;
  bool horizonDisplay_ = false;
  int vRange_ = 0, hRange_ = 0, vPos_ = 0, hPos_ = 0;
  int measuredWidth_ = 0, measuredHeight_ = 0;
  QScrollBar* vBar_;
  QScrollBar* hBar_;
};

}  // namespace fb
