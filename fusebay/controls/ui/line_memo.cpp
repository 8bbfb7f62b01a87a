/*
 * Shows a scrolling log of coloured lines, wrapped to the width and blinking on request. The model
 * holds the lines, their rows and the scroll position; the widget gives it a row breaker for the
 * present width, lays it out for the viewport's height and paints from FirstVisible up to
 * PaintEnd. Scroll requests go to the model first, and Relayout then sets the scroll bar from it,
 * with syncing_ marking those changes as its own. After a change of width BreakRows has to run
 * before Relayout.
 */
#include "fusebay/controls/ui/line_memo.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

constexpr int kLineGap = 4;
// Room kept free at the right of every row.
constexpr int kRightMargin = LineMemoModel::kLeftMargin;
constexpr const char* kRule = "-";

}  // namespace

TLineMemo::TLineMemo(QWidget* parent)
    : QAbstractScrollArea(parent), blink_(this, [this](bool phase) {
        // FlashTick decides whether a tick calls for a repaint.
        if (model_.FlashTick(phase)) viewport()->update();
      }) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setFrameStyle(QFrame::NoFrame);
  // The model gets its row breaker here, before a first line can be appended.
  BreakRows();
}

TLineMemo::~TLineMemo() = default;

const MixedTextFonts& TLineMemo::Fonts() const {
  if (!fonts_)
    fonts_.emplace(EzCreateFont(this, "Verdana", 80, 0, 0, true), EzCreateFont(this, "宋体", 90, 0, 0, true),
                   kListSingleByteRaise);
  return *fonts_;
}

int TLineMemo::CharHeight() const { return QFontMetrics(Fonts().DoubleByte()).height(); }

void TLineMemo::BreakRows() {
  // The scroll bar's room is kept whether it shows or not: the rows stay as they are when it comes.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // Never below 1, so the first call always differs from the initial breakWidth_ of -1 and
  // installs a breaker, even in a widget with no width yet.
  const int room = std::max(1, contentsRect().width() - bar - LineMemoModel::kLeftMargin - kRightMargin);
  if (room == breakWidth_) return;
  breakWidth_ = room;
  // The breaker holds the width by value, so a new width needs a new breaker; with the old one,
  // lines would go on being broken for the former width.
  model_.SetRowBreaker([this, room](const std::string& text) {
    std::vector<std::string> rows;
    // A separator is painted as a line, so it has no text to wrap.
    if (text == kRule) return rows;
    for (const QString& row : Fonts().Wrap(QString::fromStdString(text), room)) rows.push_back(row.toStdString());
    return rows;
  });
}

void TLineMemo::Relayout() {
  model_.Layout(viewport()->height(), CharHeight() + kLineGap);
  const auto info = model_.Scroll();
  QScrollBar* bar = verticalScrollBar();
  // The scroll area shows or hides the bar on its range signal, so signals stay on; the value
  // changes this makes are the model's own and are not fed back.
  const bool nested = syncing_;
  syncing_ = true;
  // The last position is the one that fills the final page: max 9 with a page of 4 gives 9 - 4 + 1
  // = 6, so that 6 to 9 are in view.
  bar->setRange(0, info.shown ? info.max - info.page + 1 : 0);
  bar->setPageStep(std::max(1, info.page));
  bar->setSingleStep(1);
  bar->setValue(info.pos);
  // The former value is put back rather than false: a bar that appears on setRange can resize the
  // viewport and run Relayout inside this one, and the outer call must stay marked until it is
  // done.
  syncing_ = nested;
}

void TLineMemo::AppendAString(const std::string& text, TColor colour, bool flash) {
  model_.Append(text, colour, flash);
  // The clock is started whether or not this line flashes; starting it is not tied to the flag.
  BgnFlash();
  Relayout();
  viewport()->update();
}

bool TLineMemo::EditAString(const std::string& text, int index, TColor colour, bool flash) {
  // A negative index is turned away before the cast, which would make a huge number of it.
  if (index < 0 || !model_.Edit(static_cast<std::size_t>(index), text, colour, flash)) return false;
  viewport()->update();
  return true;
}

bool TLineMemo::EditLastString(const std::string& text, TColor colour, bool flash) {
  if (!model_.EditLast(text, colour, flash)) return false;
  Relayout();
  viewport()->update();
  return true;
}

void TLineMemo::Clear() {
  model_.Clear();
  Relayout();
  viewport()->update();
}

void TLineMemo::BgnFlash() {
  blink_.Start();
  viewport()->update();
}

void TLineMemo::EndFlash() {
  model_.EndFlash();
  blink_.Stop();
  viewport()->update();
}

void TLineMemo::MoveToLast() { viewport()->update(); }

void TLineMemo::SetLineColor(TColor colour) {
  lineColor_ = colour;
  viewport()->update();
}

void TLineMemo::SetBackColor(TColor colour) {
  backColor_ = colour;
  viewport()->update();
}

void TLineMemo::MoveScrollPostionY(long delta, bool repaint) {
  if (model_.MoveScrollY(delta)) {
    // The scroll bar follows the model even when the caller wants no repaint.
    Relayout();
    if (repaint) viewport()->update();
  }
}

void TLineMemo::SetScrollPositionY(unsigned line, bool repaint) {
  if (model_.SetScrollY(static_cast<long>(line))) {
    Relayout();
    if (repaint) viewport()->update();
  }
}

void TLineMemo::scrollContentsBy(int, int) {
  if (syncing_) return;
  // A value set by dragging the bar goes to the model, and Relayout then puts the bar where the
  // model settled.
  SetScrollPositionY(static_cast<unsigned>(std::max(0, verticalScrollBar()->value())), true);
}

void TLineMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  RestoreUsableSize(*this);
  BreakRows();
  Relayout();
  viewport()->update();
}

void TLineMemo::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageUp: MoveScrollPostionY(-model_.LinesPerPage(), true); break;
    case Qt::Key_PageDown: MoveScrollPostionY(model_.LinesPerPage(), true); break;
    // Accepted without scrolling, so these keys do not go on to the parent widget.
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Up:
    case Qt::Key_Down: viewport()->update(); break;
    default: event->ignore(); return;
  }
  event->accept();
}

void TLineMemo::wheelEvent(QWheelEvent* event) {
  // One notch (120) is one line; finer wheels add up to whole lines.
  wheelRemainder_ += event->angleDelta().y();
  // Turning the wheel away from the user gives positive angles, hence the negative divisor. A
  // delta of -180 moves 1 line down and leaves -180 + 120 = -60; a further -60 then completes the
  // next line.
  const int lines = wheelRemainder_ / -120;
  wheelRemainder_ += lines * 120;
  if (lines != 0) MoveScrollPostionY(lines, true);
  event->accept();
}

void TLineMemo::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), ToQColor(backColor_, palette()));
  const MixedTextFonts& fonts = Fonts();
  const int h = CharHeight();
  const int step = h + kLineGap;
  const std::size_t first = model_.FirstVisible();
  for (std::size_t i = first; i < model_.PaintEnd(); ++i) {
    const LineMemoModel::Row& row = model_.RowAt(i);
    const auto& line = model_.At(row.line);
    // Placed by distance from the first visible row: with a 14-pixel cell the step is 18, so the
    // third row starts 36 pixels below the top margin.
    const int y = LineMemoModel::kTopMargin + static_cast<int>(i - first) * step;
    if (line.text == kRule) {
      p.setPen(ToQColor(lineColor_, palette()));
      const int ruleY = y + (h + 2) / 2;
      // The rule stops at the middle of the viewport, whatever the width of the text around it.
      p.drawLine(LineMemoModel::kLeftMargin, ruleY, viewport()->width() / 2 - 1, ruleY);
    } else if (line.visible) {
      // A line hidden by the blink is not drawn but keeps its row, so the rows below it do not
      // jump.
      p.setPen(ToQColor(line.colour, palette(), palette().color(QPalette::WindowText)));
      fonts.Draw(p, QString::fromStdString(row.text), LineMemoModel::kLeftMargin, y);
    }
  }
}

}  // namespace fb

#include "moc_line_memo.cpp"
