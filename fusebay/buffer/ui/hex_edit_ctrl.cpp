/*
 * Puts a scrolling hex editor window around three parts: buffer_ holds the bytes, caret and
 * selection, layout_ turns them into pixel boxes and scroll positions, and input_ interprets keys
 * and mouse. Handlers bring layout_ up to date with Relayout before input_ uses it. Changes in the
 * buffer return through OnViewChange to OnModelChange, which scrolls, syncs the bars and repaints.
 * Two states change that path: typing_ holds back plain repaints while a byte is typed, and
 * syncingBars_ marks bar moves made by the code itself. Separate timers drive the caret blink and
 * the repeat during a drag.
 */
#include "fusebay/buffer/ui/hex_edit_ctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

#include "fusebay/buffer/ui/hex_edit_internal.h"
#include "fusebay/buffer/ui/zone_button_pictures.h"
#include "base/text.h"
#include "fusebay/common/user_prompt.h"

namespace fb {
namespace {

// An empty result sends the key on to the typing path in keyPressEvent.
std::optional<CHexInput::Key> NavigationKey(int key) {
  switch (key) {
    case Qt::Key_Tab: return CHexInput::Key::Tab;
    case Qt::Key_PageUp: return CHexInput::Key::PageUp;
    case Qt::Key_PageDown: return CHexInput::Key::PageDown;
    case Qt::Key_End: return CHexInput::Key::End;
    case Qt::Key_Home: return CHexInput::Key::Home;
    case Qt::Key_Left: return CHexInput::Key::Left;
    case Qt::Key_Right: return CHexInput::Key::Right;
    case Qt::Key_Up: return CHexInput::Key::Up;
    case Qt::Key_Down: return CHexInput::Key::Down;
    default: return std::nullopt;
  }
}

}  // namespace

THexEditCtrl::THexEditCtrl(QWidget* parent)
    : QAbstractScrollArea(parent),
      OnProtectedChange(buffer_.OnProtectedChange),
      OnPositionChange(buffer_.OnPositionChange),
      OnZoneToolBar(buffer_.OnZoneToolBar) {
  setFrameStyle(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt no longer clears the background before a paint, so painting has to cover the whole exposed
  // area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is held, and UpdateCursor could not follow
  // a hovering mouse.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // Needed for text composed by an input method to reach inputMethodEvent.
  setAttribute(Qt::WA_InputMethodEnabled);

  pictureOpen_ = MakeOpenPicture();
  pictureSave_ = MakeSavePicture();
  // The grey pictures are derived copies, so whatever replaces a picture must rebuild its grey one
  // too.
  greyOpen_ = GreyPicture(pictureOpen_);
  greySave_ = GreyPicture(pictureSave_);

  repeatTimer_.setInterval(CHexInput::kRepeatPeriodMs);
  connect(&repeatTimer_, &QTimer::timeout, this, &THexEditCtrl::AutoRepeatTick);
  // Each tick flips the phase and repaints the caret's box alone, not the whole view.
  connect(&blinkTimer_, &QTimer::timeout, this, [this] {
    caretPhase_ = !caretPhase_;
    viewport()->update(ToQRect(layout_.CaretBox(buffer_.GetCaret())));
  });

  buffer_.OnViewChange.Add([this](ViewChange change) { OnModelChange(change); });
  Relayout();
}

THexEditCtrl::~THexEditCtrl() = default;

// ---- layout and model changes -------------------------------------------------------------------

void THexEditCtrl::Relayout() {
  // The fonts are made on the first pass and kept for later ones.
  if (!fonts_) {
    fonts_ = std::make_unique<Fonts>(viewport());
  }
  HexMetrics m;
  m.cw = fonts_->cw;
  m.th = fonts_->th;
  m.openWidth = pictureOpen_.width();
  m.saveWidth = pictureSave_.width();
  // SetMetrics is called only when a character size or picture width differs. The client size and
  // the buffer's state are passed on every time, after the metrics.
  const HexMetrics& old = layout_.Metrics();
  if (old.cw != m.cw || old.th != m.th || old.openWidth != m.openWidth || old.saveWidth != m.saveWidth)
    layout_.SetMetrics(m);
  layout_.SetClientSize(viewport()->width(), viewport()->height());
  layout_.Update(buffer_);
}

const CHexLayout& THexEditCtrl::Layout() {
  Relayout();
  return layout_;
}

void THexEditCtrl::SyncScrollBars() {
  // Setting the bars moves them, and the scroll area reports that back: ours, not the user's.
  const bool nested = syncingBars_;
  syncingBars_ = true;
  const HexBar v = layout_.VerticalBar();
  QScrollBar* vbar = verticalScrollBar();
  // A bar that is not wanted gets the range 0 to 0, which makes Qt hide it under the
  // ScrollBarAsNeeded policy. The range is set before the value, since QScrollBar clamps the value
  // to the range in force.
  vbar->setRange(0, v.shown ? v.max : 0);
  vbar->setPageStep(v.page);
  vbar->setSingleStep(1);
  vbar->setValue(v.value);
  vbar->setEnabled(!layout_.VScrollFrozen());
  const HexBar h = layout_.HorizontalBar();
  QScrollBar* hbar = horizontalScrollBar();
  hbar->setRange(0, h.shown ? h.max : 0);
  hbar->setPageStep(h.page);
  // The horizontal bar steps by one character width, the vertical one by 1.
  hbar->setSingleStep(layout_.Cw());
  hbar->setValue(h.value);
  // Restores the earlier state instead of clearing it, so a nested call does not end the outer
  // call's protection.
  syncingBars_ = nested;
}

void THexEditCtrl::OnModelChange(ViewChange change) {
  // Plain repaints raised while TypeByte is at work are only counted; it decides afterwards how
  // much to redraw. Other kinds of change are handled in full even then.
  if (typing_ > 0 && change == ViewChange::Repaint) {
    ++typedRepaints_;
    return;
  }
  Relayout();
  switch (change) {
    case ViewChange::ZoneAssigned:
      layout_.SetTopRow(0);
      break;
    case ViewChange::ScrollToCaret: {
      const tgCaret& c = buffer_.GetCaret();
      // Asks for the row above the caret's as the top one, which leaves a line of context: a caret
      // in row 40 puts row 39 on top.
      layout_.SetTopRow(layout_.RowOfOffset(c.zone, c.offset) - 1);
      break;
    }
    case ViewChange::Repaint:
    case ViewChange::CaretMoved:
      break;
  }
  // Comes after the switch so that the bars show the new top row.
  SyncScrollBars();
  if (change == ViewChange::CaretMoved || change == ViewChange::ScrollToCaret) {
    RestartCaretBlink();
    input_.ReportPosition();
  }
  // The content may have moved under a mouse that stands still, so the pointer shape is worked out
  // again from its present position.
  UpdateCursor(viewport()->mapFromGlobal(QCursor::pos()));
  viewport()->update();
}

void THexEditCtrl::UpdateCursor(const QPoint& at) {
  switch (input_.CursorAt(at.x(), at.y())) {
    case CHexInput::Cursor::Hand: viewport()->setCursor(Qt::PointingHandCursor); break;
    case CHexInput::Cursor::Arrow: viewport()->setCursor(Qt::ArrowCursor); break;
    case CHexInput::Cursor::Beam: viewport()->setCursor(Qt::IBeamCursor); break;
  }
}

// Empty without focus or while the buffer's caret is not shown; the blink phase plays no part.
QRect THexEditCtrl::CaretRect() {
  Relayout();
  if (!hasFocus() || !buffer_.GetCaret().shown) return {};
  return ToQRect(layout_.CaretBox(buffer_.GetCaret()));
}

void THexEditCtrl::RestartCaretBlink() {
  caretPhase_ = true;
  // The flash time covers a full cycle of on and off, so the timer gets half: 1000 ms gives a flip
  // every 500 ms. With 0 or less, or without focus, the timer stops and the phase stays on.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (flash > 0 && hasFocus())
    blinkTimer_.start(flash / 2);
  else
    blinkTimer_.stop();
}

// ---- view settings -------------------------------------------------------------------------------

void THexEditCtrl::SetPictureOpen(const QPixmap& picture) {
  pictureOpen_ = picture;
  greyOpen_ = GreyPicture(picture);
  // A picture's width is part of the layout metrics, so the new picture can move other things.
  Relayout();
  viewport()->update();
}

void THexEditCtrl::SetPictureSave(const QPixmap& picture) {
  pictureSave_ = picture;
  greySave_ = GreyPicture(picture);
  Relayout();
  viewport()->update();
}

void THexEditCtrl::DisableVScroll(bool on) {
  layout_.FreezeVScroll(on);
  // A drag past the edge could still be scrolling; both input_ and the timer have to be stopped to
  // end it.
  if (on) {
    input_.StopAutoRepeat();
    repeatTimer_.stop();
  }
  SyncScrollBars();
  viewport()->update();
}

// ---- clipboard --------------------------------------------------------------------------------------

void THexEditCtrl::SetSecretBytes(std::vector<SecretBytes> secrets) {
  buffer_.SetHiddenStretches(std::move(secrets));
  viewport()->update();
}

bool THexEditCtrl::ShowsAsSecret(int zone, std::uint64_t offset) const { return buffer_.HidesAny(zone, offset, 1); }

bool THexEditCtrl::Copy() {
  const tgSelection& sel = buffer_.GetSelection();
  // The selection may run either way and includes both ends, hence the sorting and the + 1: anchor
  // 12 and end 5 give offset 5 and length 8.
  const std::int64_t lo = std::min(sel.anchor.offset, sel.end.offset), hi = std::max(sel.anchor.offset, sel.end.offset);
  // One hidden byte in the range refuses the whole copy and leaves the clipboard unchanged. A
  // negative offset is kept away from the unsigned casts.
  if (lo >= 0 && buffer_.HidesAny(sel.anchor.zone, static_cast<std::uint64_t>(lo), static_cast<std::uint64_t>(hi - lo + 1)))
    return false;
  std::string text;
  if (!buffer_.Copy(text)) return false;
  ClipboardCopy(text.c_str());
  return true;
}

void THexEditCtrl::ClipboardCopy(const char* text) {
  if (!text) return;
  QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
}

bool THexEditCtrl::ClipboardPaste() {
  const QString text = QGuiApplication::clipboard()->text();
  // Without text on the clipboard the buffer is not touched.
  if (text.isEmpty()) return false;
  return buffer_.ConvertStrToArray(text.toStdString());
}

// ---- events --------------------------------------------------------------------------------------

bool THexEditCtrl::event(QEvent* e) {
  // Tab moves between zones instead of to the next control.
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Caught here because QWidget::event would use Tab to move the focus before keyPressEvent saw
    // it. Shift+Tab arrives as Key_Backtab, does not match, and keeps its usual meaning.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void THexEditCtrl::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  Relayout();
  SyncScrollBars();
  viewport()->update();
}

void THexEditCtrl::scrollContentsBy(int, int) {
  if (syncingBars_) return;
  Relayout();
  bool moved = false;
  // While vertical scrolling is frozen the bar's value is not read. SyncScrollBars below then
  // writes the layout's own positions back to both bars.
  if (!layout_.VScrollFrozen()) moved |= layout_.SetTopRow(layout_.TopRowOfBar(verticalScrollBar()->value()));
  moved |= layout_.SetHPos(horizontalScrollBar()->value());
  SyncScrollBars();
  if (moved) viewport()->update();
}

void THexEditCtrl::keyPressEvent(QKeyEvent* e) {
  Relayout();
  const Qt::KeyboardModifiers mods = e->modifiers();
  if (const auto key = NavigationKey(e->key())) {
    input_.KeyDown(*key, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
    SyncScrollBars();
    RestartCaretBlink();
    viewport()->update();
    e->accept();
    return;
  }
  // Shortcuts are the window's; only plain typing edits bytes.
  const QString text = e->text();
  // An ignored event travels on to the parent widget, where shortcuts can be handled. Enter and
  // Escape do carry text, a control character, so they pass this test, are dropped in TypeText and
  // still count as accepted.
  if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    e->ignore();
    return;
  }
  TypeText(text);
  e->accept();
}

void THexEditCtrl::inputMethodEvent(QInputMethodEvent* e) {
  // Only committed text is typed; the preedit text of a composition in progress changes no bytes.
  TypeText(e->commitString());
  e->accept();
}

QVariant THexEditCtrl::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    // Tells the input method where the caret is, so that its candidate window can open beside it.
    case Qt::ImCursorRectangle: return ToQRect(layout_.CaretBox(buffer_.GetCaret()));
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void THexEditCtrl::TypeText(const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) continue;  // control characters edit nothing
    if (ch.unicode() < 0x80) {
      TypeByte(static_cast<std::uint8_t>(ch.unicode()));
      continue;
    }
    // Text in the buffer is code-page text: a double-byte character is typed as two bytes.
    std::string gbk;
    // A character that cannot be converted is skipped. "中" becomes 0xD6 0xD0 and so makes two
    // TypeByte calls, each moving through the full typing path.
    if (!Utf8ToGbk(QString(ch).toStdString(), gbk)) continue;
    for (const char b : gbk) TypeByte(static_cast<std::uint8_t>(b));
  }
}

// Types one byte through input_ and then redraws as little as possible, judging by the number of
// repaints held back and by whether the top row moved.
void THexEditCtrl::TypeByte(std::uint8_t byte) {
  // A copy, because typing can move the caret and the old cell is needed below.
  const tgCaret before = buffer_.GetCaret();
  const std::int64_t top = layout_.TopRow();
  // Raised only around TypeChar. It must be down again before ShowMessage, whose box may run its
  // own event loop in which repaints must not be swallowed.
  ++typing_;
  typedRepaints_ = 0;
  const CHexInput::TypeResult result = input_.TypeChar(byte);
  --typing_;
  if (result == CHexInput::TypeResult::OutsideZone) {
    ShowMessage(CHexInput::kOutsideZoneMessage);
    return;
  }
  if (result == CHexInput::TypeResult::Ignored) return;
  RestartCaretBlink();
  Relayout();
  // One held-back repaint stands for the typed byte itself; a second means that more has changed
  // than the cells updated below.
  if (typedRepaints_ > 1 || layout_.TopRow() != top) {
    // Something else changed with the byte, or the view moved: all of it.
    SyncScrollBars();
    viewport()->update();
    return;
  }
  // The typed byte's two cells and the caret's old and new cells (caret and focus cell).
  const tgCaret& after = buffer_.GetCaret();
  // Both places are redrawn in the hex and the character column. If the caret did not move, the
  // same boxes are requested twice, and Qt merges the requests.
  for (const auto& [zone, offset] : {std::pair{before.zone, before.offset}, std::pair{after.zone, after.offset}}) {
    viewport()->update(ToQRect(layout_.CellBox(zone, offset, HS_Hex)));
    viewport()->update(ToQRect(layout_.CellBox(zone, offset, HS_Char)));
  }
}

void THexEditCtrl::ShowMessage(const char* text) {
  // A prompt object, when set, takes the place of the message box.
  if (prompt_) {
    prompt_->Ask("", text, PromptButtons::Ok, PromptIcon::Warning);
    return;
  }
  QMessageBox::warning(this, QString(), QString::fromLatin1(text));
}

void THexEditCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  Relayout();
  // Focus comes first, so focusInEvent has shown the caret before the click is processed.
  setFocus(Qt::MouseFocusReason);
  const QPoint p = e->position().toPoint();
  input_.MouseDown(p.x(), p.y());
  RestartCaretBlink();
  viewport()->update();
}

void THexEditCtrl::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  Relayout();
  // Without a drag under way, a move only affects the pointer shape.
  if (!(e->buttons() & Qt::LeftButton) || !input_.Dragging()) {
    UpdateCursor(p);
    return;
  }
  input_.MouseMove(p.x(), p.y());
  if (input_.AutoRepeating() && !layout_.VScrollFrozen()) {
    // Starting a running QTimer begins its interval anew, so a mouse in steady motion would keep
    // putting off the tick.
    if (!repeatTimer_.isActive()) repeatTimer_.start();
  } else {
    repeatTimer_.stop();
  }
  viewport()->update();
}

void THexEditCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  Relayout();
  repeatTimer_.stop();
  const QPoint p = e->position().toPoint();
  input_.MouseUp(p.x(), p.y());
  RestartCaretBlink();
  viewport()->update();
}

void THexEditCtrl::AutoRepeatTick() {
  Relayout();
  // The repeat may have ended since the timer was started, so the tick checks again and stops the
  // timer itself.
  if (!input_.AutoRepeating()) {
    repeatTimer_.stop();
    return;
  }
  if (input_.AutoRepeatTick()) {
    SyncScrollBars();
    viewport()->update();
  }
}

void THexEditCtrl::wheelEvent(QWheelEvent* e) {
  Relayout();
  // Qt counts the wheel in eighths of a degree, so a usual notch of 15 degrees arrives as 120,
  // positive when turned away from the user.
  input_.Wheel(e->angleDelta().y());
  SyncScrollBars();
  viewport()->update();
  e->accept();
}

void THexEditCtrl::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  input_.ShowCaret(true);
  RestartCaretBlink();
  viewport()->update();
}

void THexEditCtrl::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  // The timer stops before the caret is hidden, so the phase no longer flips while the focus is
  // elsewhere; RestartCaretBlink sets it to on when the focus returns.
  blinkTimer_.stop();
  input_.ShowCaret(false);
  viewport()->update();
}

}  // namespace fb

#include "moc_hex_edit_ctrl.cpp"
