#include "fusebay/buffer/ui/bin_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>
#include <cmath>
#include <optional>

#include "fusebay/buffer/fuse_map/jedec_file.h"
#include "fusebay/controls/ui/ui_helpers.h"

namespace fb {
namespace {

std::optional<CFuseView::Key> NavigationKey(int key) {
  switch (key) {
    case Qt::Key_PageUp: return CFuseView::Key::PageUp;
    case Qt::Key_PageDown: return CFuseView::Key::PageDown;
    case Qt::Key_End: return CFuseView::Key::End;
    case Qt::Key_Home: return CFuseView::Key::Home;
    case Qt::Key_Left: return CFuseView::Key::Left;
    case Qt::Key_Right: return CFuseView::Key::Right;
    case Qt::Key_Up: return CFuseView::Key::Up;
    case Qt::Key_Down: return CFuseView::Key::Down;
    default: return std::nullopt;
  }
}

}  // namespace

TBinEdit::TBinEdit(QWidget* parent)
    : QAbstractScrollArea(parent), OnProtectedChange(map_.OnProtectedChange), OnPositionChange(view_.OnPositionChange) {
  setFrameStyle(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

  repeatTimer_.setInterval(CFuseView::kRepeatPeriodMs);
  connect(&repeatTimer_, &QTimer::timeout, this, &TBinEdit::AutoScrollTick);
  const int flash = QApplication::styleHints()->cursorFlashTime();
  if (flash > 0) {
    blinkTimer_.setInterval(flash / 2);
    connect(&blinkTimer_, &QTimer::timeout, this, [this] {
      caretPhase_ = !caretPhase_;
      viewport()->update();
    });
  }
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    view_.BarTo(v);
  });
  map_.OnRepaint.Add([this] { viewport()->update(); });
  Relayout();
}

TBinEdit::~TBinEdit() { map_.OnRepaint.Clear(); }

// ---- font and layout -----------------------------------------------------------------------------

void TBinEdit::MakeFont() {
  const QFont f = font();
  double points = f.pointSizeF();
  if (points <= 0) points = f.pixelSize() * 72.0 / std::max(viewport()->logicalDpiY(), 1);
  paintFont_ = EzCreateFont(viewport(), f.family(), static_cast<int>(std::lround(points * 10)), 0, 0, true);
  const QFontMetrics m(paintFont_);
  ascent_ = m.ascent();
  view_.SetMetrics(m.horizontalAdvance(QLatin1Char('0')), !QFontInfo(paintFont_).fixedPitch(), m.height());
  fontMade_ = true;
}

void TBinEdit::Relayout() {
  if (!fontMade_) MakeFont();
  view_.SetClientSize(viewport()->width(), viewport()->height());
  view_.Layout();
}

void TBinEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    fontMade_ = false;
    Relayout();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

bool TBinEdit::SetBuffSize(std::span<const int> geometry) {
  if (!map_.SetBuffSize(geometry)) return false;
  Relayout();
  return true;
}

// ---- JEDEC files ---------------------------------------------------------------------------------

bool TBinEdit::LoadJEDFile(const std::filesystem::path& file, int& security) {
  return jedec::LoadJEDFile(map_, file, security);
}

std::size_t TBinEdit::ParseFuseMap(std::string_view text, int& security) {
  return jedec::ParseFuseMap(map_, text, security);
}

bool TBinEdit::SaveJEDFile(const std::filesystem::path& file, std::string_view device, std::string_view maker,
                           int fuseCount, int pinCount) const {
  return jedec::SaveJEDFile(map_, file, device, maker, fuseCount, pinCount);
}

// ---- the window's services -------------------------------------------------------------------------

void TBinEdit::TakeFocus() {
  if (isVisible() && !hasFocus()) setFocus(Qt::OtherFocusReason);
}

// The scroll bar follows after the event that changed it, as a posted message would.
void TBinEdit::ScrollBarsChanged() {
  if (barPending_) return;
  barPending_ = true;
  QMetaObject::invokeMethod(this, [this] {
    barPending_ = false;
    SyncScrollBar();
  }, Qt::QueuedConnection);
}

void TBinEdit::SyncScrollBar() {
  const FuseScrollBar bar = view_.ScrollBar();
  syncing_ = true;
  setVerticalScrollBarPolicy(bar.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setRange(0, bar.max);
  verticalScrollBar()->setPageStep(bar.page);
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setValue(bar.pos);
  syncing_ = false;
}

void TBinEdit::AutoScrollTick() {
  if (view_.AutoScrollTick()) viewport()->update();
}

// ---- painting ------------------------------------------------------------------------------------

void TBinEdit::paintEvent(QPaintEvent*) {
  Relayout();
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), Qt::white);
  view_.BuildScene(ops_);
  p.setFont(paintFont_);
  for (const FusePaintOp& op : ops_) {
    p.setPen(QPen(ToQColor(op.colour), 0));
    if (op.kind == FusePaintOp::Kind::Line)
      p.drawLine(op.x, op.y, op.x2, op.y2);
    else
      p.drawText(op.x, op.y + ascent_, QString::fromStdString(op.text));
  }
  if (const auto caret = view_.Caret(); caret && hasFocus() && caretPhase_) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(caret->x, caret->y, caret->w, caret->h, Qt::white);
  }
}

// ---- events --------------------------------------------------------------------------------------

void TBinEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (width() < 10 || height() < 10) {
    resize(CFuseView::FitSide(width()), CFuseView::FitSide(height()));
    return;
  }
  Relayout();
  view_.Resized();
}

void TBinEdit::keyPressEvent(QKeyEvent* event) {
  Relayout();
  if (const auto key = NavigationKey(event->key())) {
    view_.KeyDown(*key, event->modifiers() & Qt::ControlModifier);
  } else if (event->text().size() == 1 && event->text()[0] >= QChar(0x20) &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const QChar typed = event->text()[0].toLower();
    view_.TypeChar(typed.unicode() < 0x80 ? static_cast<char>(typed.unicode()) : '\0');
  } else {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  caretPhase_ = true;
  event->accept();
  viewport()->update();
}

void TBinEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  Relayout();
  const QPoint at = event->position().toPoint();
  view_.MouseDown(at.x(), at.y());
  caretPhase_ = true;
  viewport()->update();
}

void TBinEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  view_.MouseMove(at.x(), at.y());
}

void TBinEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  view_.MouseUp(at.x(), at.y());
  caretPhase_ = true;
}

void TBinEdit::wheelEvent(QWheelEvent* event) {
  Relayout();
  view_.Wheel(event->angleDelta().y());
  event->accept();
}

void TBinEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  view_.FocusIn();
  if (blinkTimer_.interval() > 0) blinkTimer_.start();
  caretPhase_ = true;
}

void TBinEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  view_.FocusOut();
  blinkTimer_.stop();
}

}  // namespace fb
