#include "fusebay/controls/ui/explore_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/controls/ui/ui_helpers.h"
#include "fusebay/controls/ui/up_down_button.h"

namespace fb {
namespace {

constexpr int kButtonWidth = 13;
constexpr int kButtonHeight = 11;
constexpr int kTextLeft = 5;
// Where a line's picture starts, and the gap between the picture and the text.
constexpr int kLinePictureLeft = 15;
constexpr int kTitlePictureLeft = 5;
constexpr int kPictureGap = 5;
// A word is narrowed by at most a fifth of its width (n / (n + 1) of it at the least).
constexpr int kMostNarrowing = 4;

}  // namespace

TExploreList::TExploreList(QWidget* parent)
    : QWidget(parent), up_(new TUpDownButton(this)), down_(new TUpDownButton(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  down_->fSetBtnType(ebudbtDown);
  up_->fSetBtnType(ebudbtUp);
  down_->setGeometry(width() - 20, height() - 20, kButtonWidth, kButtonHeight);
  up_->setGeometry(width() - 10, 5, kButtonWidth, 12);
  down_->hide();
  up_->hide();
  connect(up_, &TUpDownButton::MouseDown, this, &TExploreList::fUpMouseDown);
  connect(down_, &TUpDownButton::MouseDown, this, &TExploreList::fDownMouseDown);
  // A line or a title too long for the list goes on in the rows below it rather than end in
  // "...": a value or a title written out in English is longer than the same in Chinese.
  model_.SetLineBreaker(
      [this](const std::string& line, bool title) {
        const int room = TextLimit() - (title ? TitleTextLeft() : LineTextLeft());
        const ExploreText& measure = Text_();
        auto width = [&measure](std::string_view s) {
          return measure.Width(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
        };
        if (room < kMinLineRoom || width(line) <= room) return std::vector<std::string>{line};
        return BreakExploreText(line, room, width);
      },
      height());
}

int TExploreList::LineTextLeft() const {
  return kLinePictureLeft + kPictureGap + (pictureMemo_.isNull() ? 0 : pictureMemo_.width());
}

int TExploreList::TitleTextLeft() const {
  return kTitlePictureLeft + kPictureGap + (pictureItem_.isNull() ? 0 : pictureItem_.width());
}

TExploreList::~TExploreList() = default;

const ExploreText& TExploreList::Text_() const {
  if (!text_) text_.emplace(this, kListSingleByteRaise);
  return *text_;
}

bool TExploreList::fSetItems(int count) {
  if (!model_.SetItems(count)) return false;
  Refresh();
  return true;
}

bool TExploreList::fAddString(const QString& title, const QString& line, int item) {
  if (model_.Style() == elText || item < 0 || item >= model_.Items()) return false;
  const bool added = model_.AddString(title.toStdString(), line.toStdString(), item, height());
  Refresh();
  return added;
}

void TExploreList::Refresh() {
  PlaceButtons();
  update();
}

void TExploreList::fSetExploreStyle(TExploreListStyle style) {
  model_.SetStyle(style);
  model_.Fit(height());
  Refresh();
}

void TExploreList::fSetItemPicture(const QImage& picture) {
  pictureItem_ = picture;
  model_.Rebreak(height());  // the titles start elsewhere now
  Refresh();
}

void TExploreList::fSetSubPicture(const QImage& picture) {
  pictureMemo_ = picture;
  model_.Rebreak(height());  // the lines start elsewhere now
  Refresh();
}

std::vector<std::string> TExploreList::fSplitText(const QString& text) const {
  const ExploreText& measure = Text_();
  return BreakExploreText(text.toStdString(), TextLimit() - kTextLeft, [&measure](std::string_view s) {
    return measure.Width(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  });
}

void TExploreList::fSetExploreText(const QString& text) {
  texts_.append(text);
  const auto lines = fSplitText(text);
  model_.AddTextLines(lines, height());
  Refresh();
}

QString TExploreList::Line(int k, bool& isTitle) const { return QString::fromStdString(model_.Line(k, isTitle)); }

void TExploreList::PlaceButtons() {
  // With nothing to show the buttons stay as they are.
  if (model_.LineCount() == 0) return;
  down_->setGeometry(width() - 20, height() - 20, kButtonWidth, kButtonHeight);
  up_->setGeometry(width() - 20, 5, kButtonWidth, kButtonHeight);
  down_->setVisible(model_.DownCnt() != 0);
  up_->setVisible(model_.UpCnt() != 0);
}

void TExploreList::fUpMouseDown() {
  model_.ScrollUp();
  if (model_.UpCnt() == 0) up_->hide();
  Refresh();
}

void TExploreList::fDownMouseDown() {
  model_.ScrollDown();
  if (model_.DownCnt() == 0) down_->hide();
  Refresh();
}

void TExploreList::WMSize() {
  if (model_.Style() == elText && !texts_.isEmpty()) {
    // The lines follow the width.
    std::vector<std::string> lines;
    for (const QString& text : std::as_const(texts_)) {
      auto broken = fSplitText(text);
      lines.insert(lines.end(), broken.begin(), broken.end());
    }
    model_.ReplaceTextLines(std::move(lines), height());
  } else {
    model_.Rebreak(height());
  }
  Refresh();
}

void TExploreList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (RestoreUsableSize(*this)) return;  // the resize comes back here with the new size
  WMSize();
}

void TExploreList::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  emit DblClick();
}

void TExploreList::fDrawAString(QPainter& p, const QString& text, bool isTitle, bool continues, int row) const {
  const int y = kTopMargin + kLineHeight * row;
  const ExploreText& fonts = Text_();
  int x = kTextLeft;
  int dy = 0;
  if (model_.Style() == elList) {
    const QImage& picture = isTitle ? pictureItem_ : pictureMemo_;
    const int pictureLeft = isTitle ? kTitlePictureLeft : kLinePictureLeft;
    x = pictureLeft + kPictureGap;
    if (!picture.isNull()) {
      // The rest of a broken line sits under its text, without a picture of its own.
      if (!continues) p.drawImage(pictureLeft, y, TransparentPicture(picture));
      x += picture.width();
      dy = std::max(0, (picture.height() - fonts.Height()) / 2 + 1);
    }
  }
  p.setPen(palette().color(QPalette::WindowText));
  // Lines break between words only: a word a little wider than its row (a long number) is drawn
  // whole, narrowed to the row, rather than cut; one far wider is cut as any text is.
  const int room = TextLimit() - x, width = fonts.Width(text);
  if (!isTitle && width > room && room > 0 && width * kMostNarrowing <= room * (kMostNarrowing + 1)) {
    p.save();
    p.translate(x, 0);
    p.scale(static_cast<double>(room) / width, 1.0);
    fonts.Draw(p, text, 0, y + dy, width);
    p.restore();
    return;
  }
  fonts.Draw(p, text, x, y + dy, TextLimit());
}

void TExploreList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  const int n = model_.LineCount();
  if (n == 0) return;
  for (int k = model_.UpCnt(); k < model_.ShownEnd(height()); ++k) {
    bool isTitle = false;
    const QString text = Line(k, isTitle);
    fDrawAString(p, text, isTitle, model_.Continues(k), k - model_.UpCnt());
  }
}

}  // namespace fb

#include "moc_explore_list.cpp"
