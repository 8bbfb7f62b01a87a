/*
 * Draws and runs a one-line input field for digits, with its own frame, caret and selection. The
 * caret and both ends of the selection are held as pixel positions, and BuildTable gives the pixel
 * edge of every character, which links them to indices in the text. Mouse and key handlers move
 * the caret or edit the text and then ask for a repaint; while the widget has focus, painting
 * takes the caret as the moving end of the selection. The table describes the text at its last
 * build, so it has to be rebuilt before edges of changed text are read.
 */
#include "fusebay/buffer/ui/another_edit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {

TAnotherEdit::TAnotherEdit(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the background of such a widget, so paintEvent has to fill the whole
  // rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
}

// ---- properties ------------------------------------------------------------------------------

void TAnotherEdit::SetText(const QString& text) {
  text_ = text;
  update();
}

void TAnotherEdit::SetFocusBkColor(TColor c) {
  focusBack_ = c;
  update();
}

void TAnotherEdit::SetUnFocusColor(TColor c) { unfocusBack_ = backInUse_ = c; }

void TAnotherEdit::SetFontColor(TColor c) {
  fontColour_ = c;
  update();
}

void TAnotherEdit::SetSelectedColor(TColor c) {
  selectColour_ = c;
  update();
}

void TAnotherEdit::SetLineColor(TColor c) {
  lineColour_ = c;
  update();
}

void TAnotherEdit::changeEvent(QEvent* event) {
  // The paint font is derived from font() at each use, so a repaint is enough to follow a change.
  if (event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}

// ---- measuring -------------------------------------------------------------------------------

QFont TAnotherEdit::PaintFont() const {
  const QFont f = font();
  double points = f.pointSizeF();
  // A font set in pixels reports no point size, so it is converted: 12 pixels at 96 dots per inch
  // are 9 points. The lower bound of 1 rules out a division by zero.
  if (points <= 0) points = f.pixelSize() * 72.0 / std::max(logicalDpiY(), 1);
  // The size is passed in tenths of a point: 9 points become 90.
  return EzCreateFont(this, f.family(), static_cast<int>(std::lround(points * 10)), 0, 0, true);
}

void TAnotherEdit::BuildTable() {
  // As long as the text: a text of any length keeps every boundary. The advances add up to the
  // width of each prefix (the short hexadecimal texts shown here have no kerning).
  const QFontMetricsF m(PaintFont());
  // Entry i is the left edge of character i, and entry size() is the right end of the text. One
  // more entry follows, so that reading the edge after the end stays within the table.
  table_.assign(static_cast<std::size_t>(text_.size()) + 2, kTextLeft);
  double x = 0;
  for (qsizetype i = 0; i < text_.size(); ++i) {
    x += m.horizontalAdvance(text_[i]);
    // Rounds the running sum and not each advance, so that rounding errors do not add up along the
    // text.
    table_[static_cast<std::size_t>(i) + 1] = static_cast<int>(std::lround(x)) + kTextLeft;
  }
  table_.back() = table_[static_cast<std::size_t>(text_.size())] + 999;
}

const std::vector<int>& TAnotherEdit::Boundaries() {
  BuildTable();
  return table_;
}

// Uses the table as last built. A character owns its left edge but not its right one; positions
// past the text give its length, and a table that was never built gives 0.
int TAnotherEdit::IndexAt(int x) const {
  const int len = static_cast<int>(table_.size()) - 2;
  for (int i = 0; i < len; ++i)
    if (table_[static_cast<std::size_t>(i)] <= x && x < table_[static_cast<std::size_t>(i) + 1]) return i;
  return x < kTextLeft ? 0 : std::max(len, 0);
}

void TAnotherEdit::Band(int& textTop, int& bandTop, int& bandHeight) const {
  const int h = QFontMetrics(PaintFont()).height();
  // The text is centred: a height of 24 and a font height of 16 give a top of 4 and a bottom of
  // 20. The band reaches nSelectHeight further on both sides, so it is 16 + 2 * nSelectHeight
  // high.
  textTop = std::abs(height() - h) / 2;
  const int bottom = std::abs(height() - textTop);
  bandTop = textTop - nSelectHeight;
  bandHeight = bottom + nSelectHeight - bandTop;
}

int TAnotherEdit::SetCaretPosition(int x) {
  if (!Enabled) return kTextLeft;
  if (text_.isEmpty()) {
    MoveCaretTo(kTextLeft);
    update();
    return kTextLeft;
  }
  // The text may have changed since the table was last built.
  BuildTable();
  const int len = static_cast<int>(text_.size());
  for (int j = 0; j < len; ++j) {
    const int left = table_[static_cast<std::size_t>(j)], right = table_[static_cast<std::size_t>(j) + 1];
    if (left <= x && x < right) {
      // Between edges 10 and 18, position 14 is equally far from both and goes to 10; 15 goes to
      // 18.
      const int to = right - x < x - left ? right : left;  // the right one only when strictly nearer
      MoveCaretTo(to);
      update();
      return to;
    }
  }
  if (x >= table_[static_cast<std::size_t>(len)]) {
    MoveCaretTo(table_[static_cast<std::size_t>(len)]);
    update();
    return caretX_;
  }
  return 0;  // left of the text: the caret stays
}

// ---- painting --------------------------------------------------------------------------------

void TAnotherEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor back = ToQColor(backInUse_, pal, Qt::white);
  p.fillRect(rect(), back);
  const QFont font = PaintFont();
  p.setFont(font);
  const QFontMetrics m(font);
  BuildTable();

  // The frame.
  const int w = width(), h = height();
  p.setPen(QPen(ToQColor(lineColour_, pal), 1));
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(w - 1, h - 1, 0, h - 1);
  p.drawLine(0, h - 1, 0, 0);
  if (DoubleLine) {
    p.drawLine(0, 1, w - 1, 1);
    p.drawLine(w - 2, 0, w - 2, h - 1);
    p.drawLine(w - 1, h - 2, 0, h - 2);
    p.drawLine(1, h - 1, 1, 0);
  }

  // Text and selection.
  if (!unfocused_) endX_ = caretX_;
  // Losing the focus sets both ends to 0. Raising them to the left edge of the text makes them
  // equal there, so no selection is drawn.
  anchorX_ = std::max(anchorX_, kTextLeft);
  endX_ = std::max(endX_, kTextLeft);
  int top = 0, bandTop = 0, bandHeight = 0;
  Band(top, bandTop, bandHeight);
  const QColor ink = ToQColor(fontColour_, pal);
  p.fillRect(kTextLeft, top, m.horizontalAdvance(text_), m.height(), back);
  p.setPen(ink);
  p.drawText(kTextLeft, top + m.ascent(), text_);
  anchorIndex_ = IndexAt(anchorX_);
  endIndex_ = IndexAt(endX_);
  if (anchorX_ != endX_) {
    const int x0 = std::min(anchorX_, endX_), x1 = std::max(anchorX_, endX_);
    const QColor band = ToQColor(selectColour_, pal);
    // The whole text is already drawn; the band covers the selected part, which is then drawn
    // again in its own colour.
    p.fillRect(x0, bandTop, x1 - x0, bandHeight, band);
    const int lo = std::min(anchorIndex_, endIndex_), hi = std::max(anchorIndex_, endIndex_);
    // Subtracting from 0xFFFFFF inverts each colour channel: 0x000080 becomes 0xFFFF7F. A system
    // colour is not a plain RGB value, so it is used as it is.
    const TColor selected = InvertColor && !IsSystemColor(fontColour_) ? 0xFFFFFF - fontColour_ : fontColour_;
    p.setPen(ToQColor(selected, pal));
    p.drawText(x0, top + m.ascent(), text_.mid(lo, hi - lo));
  }
  if (CaretShown()) p.fillRect(caretX_, bandTop, 1, bandHeight, ink);
}

// ---- mouse and focus -------------------------------------------------------------------------

void TAnotherEdit::mousePressEvent(QMouseEvent* event) {
  if (!Enabled || event->button() != Qt::LeftButton) return;
  // Taking the focus can run focusInEvent, which puts the caret at the left edge, so the click
  // position has to be applied afterwards.
  setFocus(Qt::MouseFocusReason);
  const QPoint at = event->position().toPoint();
  anchorX_ = endX_ = SetCaretPosition(at.x());
  update();
  if (OnMouseDown) OnMouseDown(at.x(), at.y());
}

void TAnotherEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!Enabled || !(event->buttons() & Qt::LeftButton)) return;
  // Only the caret moves. The anchor stays where the button went down, and painting takes the
  // caret as the other end, so the selection follows the drag.
  SetCaretPosition(event->position().toPoint().x());
  update();
}

void TAnotherEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (!Enabled || event->button() != Qt::LeftButton) return;
  SetCaretPosition(event->position().toPoint().x());
  update();
}

void TAnotherEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!Enabled || event->button() != Qt::LeftButton) return;
  BuildTable();
  anchorX_ = kTextLeft;
  endX_ = table_[static_cast<std::size_t>(text_.size())];
  update();
}

void TAnotherEdit::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  backInUse_ = focusBack_;
  // Lets painting copy the caret into the end of the selection again.
  unfocused_ = false;
  anchorX_ = endX_ = kTextLeft;
  SetCaretPosition(kTextLeft);
  update();
}

void TAnotherEdit::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  backInUse_ = unfocusBack_;
  anchorX_ = endX_ = 0;
  // Keeps painting from taking the caret, which may stand anywhere in the text, as the end of a
  // selection.
  unfocused_ = true;
  caretShown_ = false;
  update();
}

// ---- keys ------------------------------------------------------------------------------------

void TAnotherEdit::RemoveSelection() {
  // The indices of the last paint, for a text that SetText may have shortened since.
  const int len = static_cast<int>(text_.size());
  const int lo = std::clamp(std::min(anchorIndex_, endIndex_), 0, len);
  const int hi = std::clamp(std::max(anchorIndex_, endIndex_), 0, len);
  // With "1234" and the indices 1 and 3 this leaves "14", and the caret goes to the edge after the
  // "1".
  text_ = text_.left(lo) + text_.mid(hi);
  BuildTable();
  MoveCaretTo(table_[static_cast<std::size_t>(lo)]);  // where the removed characters stood
  Collapse();
}

// Needs the table and both selection indices to match the text as it was before the digit;
// keyPressEvent brings them up to date first.
void TAnotherEdit::TypeDigit(QChar digit, int k) {
  const int len = static_cast<int>(text_.size());
  const std::vector<int> old = table_;
  if (anchorX_ != endX_ || len == kMaxDigits) {
    const int lo = std::min(anchorIndex_, endIndex_), hi = std::max(anchorIndex_, endIndex_);
    if (lo < 0 || hi > len) return;
    // A 9 typed over indices 1 to 3 of "1234" gives "194".
    text_ = text_.left(lo) + digit + text_.mid(hi);
    k = lo;
  } else {
    text_.insert(k, digit);
  }
  // The old edge after position k fits the new digit when digits are equally wide. At the end of
  // the text it is the extra table entry, far to the right, and SetCaretPosition brings that back
  // to the new end.
  SetCaretPosition(old[static_cast<std::size_t>(k) + 1]);  // just after the new digit
  Collapse();
}

void TAnotherEdit::keyPressEvent(QKeyEvent* event) {
  if (!Enabled) {
    QWidget::keyPressEvent(event);
    return;
  }
  BuildTable();
  endX_ = caretX_;
  // The selection as the paint sees it, whether or not a paint ran since the last change.
  anchorX_ = std::max(anchorX_, kTextLeft);
  anchorIndex_ = IndexAt(anchorX_);
  endIndex_ = IndexAt(endX_);
  const int len = static_cast<int>(text_.size());
  // Becomes the index of the character to the right of the caret, or the length when the caret is
  // at the end. Backspace therefore removes k - 1 and Delete removes k.
  int k = 0;
  while (k < len && table_[static_cast<std::size_t>(k)] < endX_) ++k;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool selection = anchorX_ != endX_;
  // With Shift the anchor stays, so the selection grows or shrinks with the caret; without it the
  // selection is collapsed.
  auto caretTo = [&](int x) {
    MoveCaretTo(x);
    endX_ = x;
    if (!shift) Collapse();
  };
  switch (event->key()) {
    case Qt::Key_Backspace:
      if (selection) {
        RemoveSelection();
      } else if (k >= 1 && len > 0) {
        text_ = text_.left(k - 1) + text_.mid(k);
        // The table still describes the old text, but the edge at k - 1 depends only on the
        // characters before it, and those are unchanged.
        MoveCaretTo(table_[static_cast<std::size_t>(k) - 1]);
        Collapse();
      }
      break;
    case Qt::Key_End: caretTo(table_[static_cast<std::size_t>(len)]); break;
    case Qt::Key_Home:
      endX_ = kTextLeft;
      MoveCaretTo(kTextLeft);
      if (!shift) anchorX_ = kTextLeft;
      break;
    case Qt::Key_Left:
      if (k >= 1 && len > 0) caretTo(table_[static_cast<std::size_t>(k) - 1]);
      break;
    case Qt::Key_Right:
      if (k < len && len > 0) caretTo(table_[static_cast<std::size_t>(k) + 1]);
      break;
    case Qt::Key_Delete:
      if (selection) {
        RemoveSelection();
      } else if (k < len && len > 0) {
        // The caret keeps its place, since nothing to its left has changed.
        text_ = text_.left(k) + text_.mid(k + 1);
      }
      break;
    default: {
      const int key = event->key();
      if (key >= Qt::Key_0 && key <= Qt::Key_9 && !ReadOnly && len <= kMaxDigits)
        TypeDigit(QChar(static_cast<char16_t>('0' + (key - Qt::Key_0))), k);
      if (text_.size() >= kMaxDigits) {  // the whole text selected: the next digit replaces it
        // The digit may just have changed the text, so the table is rebuilt before its end is
        // read.
        BuildTable();
        anchorX_ = kTextLeft;
        MoveCaretTo(table_[static_cast<std::size_t>(text_.size())]);
        endX_ = caretX_;
      }
      update();
      // The base class ignores the key, so it goes on to the parent widget, digits included. The
      // editing keys above are accepted and end here.
      QWidget::keyPressEvent(event);
      return;
    }
  }
  update();
  event->accept();
}

}  // namespace fb

#include "moc_another_edit.cpp"
