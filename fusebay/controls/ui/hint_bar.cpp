/*
 * Paints a status line of category and message, over several rows and blinking on request, and
 * lets buttons and keys page through its history. The texts, colours, flash flag and place in the
 * history live in model_; the setters change them and then ask for a repaint. Paging, changes to
 * the history and the flash setters go through Refresh, which brings the blink subscription into
 * step with the model first. Painting asks RowsInView which lines fit and MessageRows how each is
 * broken, so counting and drawing agree on the rows.
 */
#include "fusebay/controls/ui/hint_bar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "fusebay/controls/ui/up_down_button.h"

namespace fb {

TStringBar::TStringBar(QWidget* parent)
    : QWidget(parent), blink_(this, [this](bool phase) {
        // paintEvent reads the stored phase, so a tick needs no more than a repaint.
        blinkPhase_ = phase;
        update();
      }) {
  // The paint covers every pixel.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TStringBar::~TStringBar() = default;

void TStringBar::SetDString(const QString& text) {
  model_.SetDisplay(text.toStdString());
  update();
}

void TStringBar::SetStringColor(TColor colour) {
  model_.SetStringColor(colour);
  update();
}

void TStringBar::SetDefaultStringColor(TColor colour) {
  model_.SetDefaultColor(colour);
  update();
}

void TStringBar::SetLineColor(TColor colour) {
  lineColor_ = colour;
  update();
}

void TStringBar::SetFlashOrNot(bool on) {
  model_.SetFlash(on);
  Refresh();
}

void TStringBar::SetLinesVisible(bool on) {
  showLines_ = on;
  update();
}

void TStringBar::Refresh() {
  if (model_.Flash())
    blink_.Start();
  else
    blink_.Stop();
  update();
}

const MixedTextFonts& TStringBar::Fonts() const {
  // Made at first use and then kept, so that the const methods which measure and paint share one
  // set; fonts_ is mutable for this.
  if (!fonts_)
    fonts_.emplace(EzCreateFont(this, "Verdana", 0, 0, 0, true), EzCreateFont(this, "宋体", 0, 0, 0, true), 1);
  return *fonts_;
}

int TStringBar::TextTop() const { return RowTextTop(0); }

int TStringBar::RowTextTop(int row) const {
  // Each row gets an equal share of the height and the text is centred in it: 40 pixels, 2 rows
  // and a 14-pixel font put row 1 at 20 + (20 - 14) / 2 = 23.
  const int rowHeight = height() / rows_;
  return row * rowHeight + (rowHeight - QFontMetrics(Fonts().DoubleByte()).height()) / 2;
}

int TStringBar::RowHeight() const { return QFontMetrics(Fonts().DoubleByte()).height() + 6; }

void TStringBar::SetRowCount(int rows) {
  // At least one row, because RowTextTop divides by rows_.
  rows_ = std::max(1, rows);
  update();
}

namespace {
QString MessagePart(const QString& line) {
  // Only the first bar splits the line: "a|b|c" gives "b|c". Without a bar the whole line is
  // message.
  const qsizetype bar = line.indexOf(u'|');
  return bar >= 0 ? line.mid(bar + 1) : line;
}
}  // namespace

std::vector<QString> TStringBar::MessageRows(const QString& line) const {
  const QString rest = MessagePart(line);
  const int room = width() - kRightMargin - kMessageLeft;
  // A bar 300 pixels wide has 300 - 30 - 85 = 185 for the message. With one row, or no room at
  // all, the message stays in one piece and Draw gets the right limit.
  if (rows_ <= 1 || room <= 0) return {rest};
  return Fonts().Wrap(rest, room);
}

std::vector<TStringBar::RowInView> TStringBar::RowsInView() const {
  std::vector<RowInView> lines{{model_.Display(), model_.StringColor()}};
  if (model_.Count() == 0 || rows_ <= 1) return lines;
  auto rowsOf = [this](const std::string& text) {
    return static_cast<int>(MessageRows(QString::fromStdString(text)).size());
  };
  int used = rowsOf(model_.Display());
  // Walks back from the line before the one on display and puts each in front, so the oldest comes
  // first. The line on display is counted before the walk and stays even if it alone needs more
  // than rows_. With 4 rows, a displayed line of 2 and earlier ones of 1 and 2, used goes 2, 3, 5,
  // and the last of these is left out.
  for (std::size_t i = model_.Index(); i-- > 0;) {
    used += rowsOf(model_.At(i).text);
    if (used > rows_) break;
    lines.insert(lines.begin(), {model_.At(i).text, model_.At(i).colour});
  }
  return lines;
}

void TStringBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  if (showLines_) {
    p.setPen(ToQColor(lineColor_, palette()));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawLine(kSeparatorX, 0, kSeparatorX, height() - 1);
  }

  const int stop = width() - kRightMargin;
  const std::vector<RowInView> lines = RowsInView();
  int row = 0;
  for (std::size_t l = 0; l < lines.size() && row < rows_; ++l) {
    const QString text = QString::fromStdString(lines[l].text);
    const bool current = l + 1 == lines.size();
    p.setPen(ToQColor(lines[l].colour, palette()));
    const qsizetype bar = text.indexOf(u'|');
    if (bar >= 0) Fonts().Draw(p, text.left(bar), kPrefixLeft, RowTextTop(row), stop);
    // The category was drawn above whatever the phase, so only the message of the line on display
    // disappears while it blinks.
    const bool shown = !current || !model_.Flash() || blinkPhase_;
    for (const QString& part : MessageRows(text)) {
      if (row >= rows_) break;
      if (shown) Fonts().Draw(p, part, kMessageLeft, RowTextTop(row), stop);
      ++row;
    }
  }
}

THintBar::THintBar(QWidget* parent) : TStringBar(parent) {
  // resizeEvent moves both buttons, so they have to exist before a resize event can arrive.
  up_ = new TUpDownButton(this);
  up_->fSetBtnType(ebudbtUp);
  up_->setGeometry(width() - kButtonWidth - 1, 2, kButtonWidth, kButtonHeight);
  down_ = new TUpDownButton(this);
  down_->fSetBtnType(ebudbtDown);
  // The upper button covers y 2 to 9 and this one y 10 to 17, which fits the bar's least height of
  // 8 * 2 + 3 = 19.
  down_->setGeometry(width() - kButtonWidth - 1, kButtonHeight + 2, kButtonWidth, kButtonHeight);
  connect(up_, &TUpDownButton::MouseDown, this, &THintBar::fUpMouseDown);
  connect(down_, &TUpDownButton::MouseDown, this, &THintBar::fDownMouseDown);
  // The height follows the buttons; setting another has no effect.
  setFixedHeight(kButtonHeight * 2 + 3);
  resize(80, height());
  setFocusPolicy(Qt::TabFocus);
}

THintBar::~THintBar() = default;

THintBar* NewDialogHintBar(QWidget* dialog) {
  constexpr TColor kDialogLineColour = 4079166;
  auto* bar = new THintBar(dialog);
  bar->setObjectName("HintBar1");
  bar->SetDefaultStringColor(clBlack);
  bar->SetLineColor(kDialogLineColour);
  bar->SetDString("4079166");
  return bar;
}

void THintBar::AddString(const std::string& text, TColor colour) {
  model_.AddString(text, colour);
  Refresh();
}

void THintBar::EditString(const std::string& text, TColor colour) {
  model_.EditString(text, colour);
  Refresh();
}

void THintBar::Clear() {
  model_.Clear();
  Refresh();
}

void THintBar::ClearExceptFirst() {
  model_.ClearExceptFirst();
  Refresh();
}

void THintBar::LastLineFlash(bool on) {
  model_.LastLineFlash(on);
  Refresh();
}

void THintBar::SetRows(int rows) {
  SetRowCount(rows);
  // Rows() is read back because SetRowCount may have raised the number to 1. The height does not
  // fall below what the two buttons need.
  setFixedHeight(std::max(kButtonHeight * 2 + 3, Rows() * RowHeight()));
}

IStatusLine* StatusLineBeside(IProgress* bar) {
  // A cast across from the interface to the widget side of the same object; a null bar gives null
  // here as well.
  auto* widget = dynamic_cast<QWidget*>(bar);
  if (!widget) return nullptr;
  for (QWidget* child : widget->window()->findChildren<QWidget*>())
    if (auto* line = dynamic_cast<IStatusLine*>(child)) return line;
  return nullptr;
}

void THintBar::fUpMouseDown() {
  if (model_.Up()) Refresh();
}

void THintBar::fDownMouseDown() {
  if (model_.Down()) Refresh();
}

void THintBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_PageUp: fUpMouseDown(); break;
    case Qt::Key_Down:
    case Qt::Key_PageDown: fDownMouseDown(); break;
    // Returns before accept(), so that the base class decides what becomes of other keys.
    default: TStringBar::keyPressEvent(event); return;
  }
  event->accept();
}

void THintBar::paintEvent(QPaintEvent* event) {
  TStringBar::paintEvent(event);
  if (!hasFocus()) return;
  QPainter p(this);
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  // Drawn after the base paint, whose fill would cover it. The right edge comes in by 17 + 3 = 20
  // pixels, so the frame ends short of the buttons, which start at width - 18.
  frame.rect = rect().adjusted(2, 2, -(kButtonWidth + 3), -2);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &p, this);
}

void THintBar::resizeEvent(QResizeEvent* event) {
  TStringBar::resizeEvent(event);
  // Only x follows the width; the heights set in the constructor stay.
  up_->move(width() - up_->width() - 1, up_->y());
  down_->move(width() - down_->width() - 1, down_->y());
}

}  // namespace fb

#include "moc_hint_bar.cpp"
