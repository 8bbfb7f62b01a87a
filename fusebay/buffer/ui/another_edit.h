#pragma once
// TAnotherEdit: a framed one-line field that draws itself, for short hexadecimal texts
// (checksums, configuration bytes, identifiers). Own focus colours, a selection made with the
// mouse or with Shift and the keys, a thin caret; typing takes decimal digits only, six at most,
// and none while ReadOnly; Backspace and Delete remove characters.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "fusebay/common/colors.h"

namespace fb {

class TAnotherEdit : public QWidget {
  Q_OBJECT
  // Readable by name from outside the library that made the field (plug-in dialogs).
  Q_PROPERTY(QString Text READ Text)

 public:
  explicit TAnotherEdit(QWidget* parent = nullptr);

  const QString& Text() const { return text_; }
  void SetText(const QString& text);

  TColor GetFocusBkColor() const { return focusBack_; }
  void SetFocusBkColor(TColor c);  // the background in use stays until the focus changes
  TColor GetUnFocusColor() const { return unfocusBack_; }
  void SetUnFocusColor(TColor c);  // also the background in use, shown at the next paint
  TColor GetFontColor() const { return fontColour_; }
  void SetFontColor(TColor c);
  TColor GetSelectedColor() const { return selectColour_; }
  void SetSelectedColor(TColor c);
  TColor GetLineColor() const { return lineColour_; }
  void SetLineColor(TColor c);

  int nSelectHeight = 0;   // pixels the selection band and the caret reach beyond the text
  bool DoubleLine = false;  // a frame two pixels wide
  bool ReadOnly = false;    // digits refused; Backspace and Delete still work
  bool Enabled = true;      // the field's own flag: while off, no mouse, no keys, no caret
  bool InvertColor = true;  // selected characters in 0xFFFFFF - the text colour
  std::function<void(int x, int y)> OnMouseDown;

  // Puts the caret on the character boundary nearest x and returns that boundary: 2 while not
  // enabled or for an empty text, 0 (the caret stays) left of the first boundary.
  int SetCaretPosition(int x);

  // ---- state, for tests ---------------------------------------------------------------------
  int CaretX() const { return caretX_; }
  bool CaretShown() const { return caretShown_ && hasFocus() && Enabled; }
  int AnchorX() const { return anchorX_; }
  int EndX() const { return unfocused_ ? endX_ : caretX_; }
  // The x of each character boundary: 2, then 2 + the width of each prefix.
  const std::vector<int>& Boundaries();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static constexpr int kTextLeft = 2;  // x of the first character boundary
  static constexpr int kMaxDigits = 6;

  QFont PaintFont() const;
  void BuildTable();
  // The i with boundary i <= x < boundary i + 1, from 0 to the text's length.
  int IndexAt(int x) const;
  void Band(int& textTop, int& bandTop, int& bandHeight) const;
  void MoveCaretTo(int x) { caretX_ = x, caretShown_ = true; }
  void Collapse() { anchorX_ = endX_ = caretX_; }
  void RemoveSelection();
  void TypeDigit(QChar digit, int k);

  QString text_;
  TColor focusBack_ = 0xFFFFFF, unfocusBack_ = 0xFFFFFF, fontColour_ = 0x000000;
  TColor selectColour_ = 0x500000, lineColour_ = 0x808080;
  TColor backInUse_ = 0xFFFFFF;
  std::vector<int> table_;
  int anchorX_ = 0, endX_ = 0;
  int anchorIndex_ = 0, endIndex_ = 0;  // from the last paint
  bool unfocused_ = true;
  int caretX_ = kTextLeft;
  bool caretShown_ = false;
};

}  // namespace fb
