#include "fusebay/controls/ui/hint_bar.h"

#include <QPainter>
#include <algorithm>

#include "fusebay/controls/ui/up_down_button.h"

namespace fb {

TStringBar::TStringBar(QWidget* parent)
    : QWidget(parent), blink_(this, [this](bool phase) {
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
  if (!fonts_)
    fonts_.emplace(EzCreateFont(this, "Verdana", 0, 0, 0, true), EzCreateFont(this, "宋体", 0, 0, 0, true), 1);
  return *fonts_;
}

int TStringBar::TextTop() const { return RowTextTop(0); }

int TStringBar::RowTextTop(int row) const {
  const int rowHeight = height() / rows_;
  return row * rowHeight + (rowHeight - QFontMetrics(Fonts().DoubleByte()).height()) / 2;
}

int TStringBar::RowHeight() const { return QFontMetrics(Fonts().DoubleByte()).height() + 6; }

void TStringBar::SetRowCount(int rows) {
  rows_ = std::max(1, rows);
  update();
}

std::vector<TStringBar::RowInView> TStringBar::RowsInView() const {
  std::vector<RowInView> rows;
  if (model_.Count() > 0 && rows_ > 1) {
    const std::size_t current = model_.Index();
    const std::size_t above = std::min<std::size_t>(current, static_cast<std::size_t>(rows_ - 1));
    for (std::size_t i = current - above; i < current; ++i) rows.push_back({model_.At(i).text, model_.At(i).colour});
  }
  rows.push_back({model_.Display(), model_.StringColor()});
  return rows;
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
  const std::vector<RowInView> rows = RowsInView();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const QString text = QString::fromStdString(rows[r].text);
    const int top = RowTextTop(static_cast<int>(r));
    const bool current = r + 1 == rows.size();
    p.setPen(ToQColor(rows[r].colour, palette()));
    const qsizetype bar = text.indexOf(u'|');
    if (bar >= 0) Fonts().Draw(p, text.left(bar), kPrefixLeft, top, stop);
    if (!current || !model_.Flash() || blinkPhase_)
      Fonts().Draw(p, bar >= 0 ? text.mid(bar + 1) : text, kMessageLeft, top, stop);
  }
}

THintBar::THintBar(QWidget* parent) : TStringBar(parent) {
  up_ = new TUpDownButton(this);
  up_->fSetBtnType(ebudbtUp);
  up_->setGeometry(width() - kButtonWidth - 1, 2, kButtonWidth, kButtonHeight);
  down_ = new TUpDownButton(this);
  down_->fSetBtnType(ebudbtDown);
  down_->setGeometry(width() - kButtonWidth - 1, kButtonHeight + 2, kButtonWidth, kButtonHeight);
  connect(up_, &TUpDownButton::MouseDown, this, &THintBar::fUpMouseDown);
  connect(down_, &TUpDownButton::MouseDown, this, &THintBar::fDownMouseDown);
  // The height follows the buttons; setting another has no effect.
  setFixedHeight(kButtonHeight * 2 + 3);
  resize(80, height());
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
  setFixedHeight(std::max(kButtonHeight * 2 + 3, Rows() * RowHeight()));
}

void THintBar::fUpMouseDown() {
  if (model_.Up()) Refresh();
}

void THintBar::fDownMouseDown() {
  if (model_.Down()) Refresh();
}

void THintBar::resizeEvent(QResizeEvent* event) {
  TStringBar::resizeEvent(event);
  up_->move(width() - up_->width() - 1, up_->y());
  down_->move(width() - down_->width() - 1, down_->y());
}

}  // namespace fb

#include "moc_hint_bar.cpp"
