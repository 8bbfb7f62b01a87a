/*
 * Stacks collapsible sections in a bar and shares its height among them. The constructor builds
 * the panel, strip and list of every section up front, and fSetItems then only shows or hides
 * panels. The host's content passes through SetExploreItems and the Add calls into the lists,
 * while a click on a strip flips its section and runs ReAutoSize. That call turns line counts into
 * heights, and Layout turns heights into positions. Filling a list does not refit the bar, so
 * ReAutoSize has to follow when the heights should match the new content.
 */
#include "fusebay/controls/ui/explorer.h"

#include <QMouseEvent>
#include <QPainter>
#include <vector>

#include "fusebay/controls/ui/explore_list.h"

namespace fb {

// A section's title strip: its picture stretched over it and the title centred on it; a click or
// a double click expands or collapses the section.
class TExplorer::TitleStrip_ : public QWidget {
 public:
  TitleStrip_(TExplorer* bar, QWidget* panel, int index) : QWidget(panel), bar_(bar), index_(index) {
    setCursor(Qt::PointingHandCursor);
    setProperty("Tag", index);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Filled first, because the transparent pixels of the picture let this colour through.
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QImage& picture = bar_->Expanded(index_) ? bar_->pictureExpand_ : bar_->pictureShrink_;
    if (!picture.isNull()) p.drawImage(rect(), TransparentPicture(picture));
    bar_->fDrawTitleCaption(p, index_);
  }
  void mousePressEvent(QMouseEvent* event) override {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so the position is tested: dragging off the strip before letting go cancels the click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) bar_->fClickTitle(index_);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The release after a double click is no click of its own.
    pressed_ = false;
    event->accept();
    // Qt delivers a press and a release before the double click, so a fast pair of clicks toggles
    // twice, as two slow ones do.
    if (event->button() == Qt::LeftButton) bar_->fClickTitle(index_);
  }

 private:
  TExplorer* bar_;
  int index_;
  bool pressed_ = false;
};

TExplorer::TExplorer(QWidget* parent) : QWidget(parent) {
  setProperty("Tag", 1);
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (int i = 0; i < kSections; ++i) {
    Section& s = sections_[static_cast<std::size_t>(i)];
    s.panel = new QWidget(this);
    s.panel->setAutoFillBackground(true);
    s.panel->setBackgroundRole(QPalette::Button);
    s.strip = new TitleStrip_(this, s.panel, i);
    s.strip->setGeometry(0, 0, kSectionWidth, kExploreTitleHeight);
    s.list = new TExploreList(s.panel);
    s.list->setProperty("Tag", i);
    s.list->setGeometry(0, kExploreTitleHeight, kSectionWidth, kExploreMinSection - kExploreTitleHeight);
    s.top = kExploreSectionGap + (kExploreMinSection + kExploreSectionGap) * i;
    // The index is captured by value, so each list keeps reporting its own section after the loop
    // has ended.
    connect(s.list, &TExploreList::DblClick, this, [this, i] { fDbClickList(i); });
  }
  (void)fSetItems(kSections);
}

TExplorer::~TExplorer() = default;

const ExploreText& TExplorer::TitleText() const {
  // Built on first use and then kept. The raise of 0 puts both kinds of run at the same top,
  // unlike the text in the lists.
  if (!titleText_) titleText_.emplace(this, 0);
  return *titleText_;
}

bool TExplorer::fSetItems(int count) {
  if (count < 0 || count > kSections) return false;
  for (auto& s : sections_) s.panel->hide();
  for (int i = 0; i < count; ++i) sections_[static_cast<std::size_t>(i)].panel->show();
  items_ = count;
  Layout();
  update();
  return true;
}

// Each top is the gaps so far plus the heights above: were the gap 10 and the first two heights
// 100 and 20, the third section would start at 30 + 120 = 150. Expanded sections keep the height
// they already have; collapsing overwrites it with the strip's height, so a section opened again
// needs a new one from ReAutoSize before it is placed.
void TExplorer::Layout() {
  // Centres the column: a bar 174 wide leaves 10 on either side, and one narrower than the
  // sections gives a negative left, which clips both edges.
  const int left = (width() - kSectionWidth) / 2;
  int above = 0;
  for (int i = 0; i < items_; ++i) {
    Section& s = sections_[static_cast<std::size_t>(i)];
    if (!s.expanded) s.height = kExploreTitleHeight;
    s.top = kExploreSectionGap * (i + 1) + above;
    above += s.height;
    s.panel->setGeometry(left, s.top, kSectionWidth, s.height);
    // A collapsed section's list keeps its size, out of sight below the strip.
    if (s.expanded) s.list->setGeometry(0, kExploreTitleHeight, kSectionWidth, s.height - kExploreTitleHeight);
  }
}

void TExplorer::ReAutoSize() {
  std::vector<ExploreSectionFit> fits;
  for (int i = 0; i < items_; ++i) {
    Section& s = sections_[static_cast<std::size_t>(i)];
    // An expanded list goes back to its first line before the refit; a collapsed one keeps its
    // scroll position.
    if (s.expanded) s.list->ResetScroll();
    fits.push_back({s.expanded, s.list->GetListLines()});
  }
  const std::vector<int> heights = FitExploreSections(fits, height());
  // Heights are matched to sections by index, so the fit has to return one for each entry of fits,
  // in the same order.
  for (int i = 0; i < items_; ++i) sections_[static_cast<std::size_t>(i)].height = heights[static_cast<std::size_t>(i)];
  Layout();
  for (int i = 0; i < items_; ++i) {
    Section& s = sections_[static_cast<std::size_t>(i)];
    // Called after Layout, since the list fits its lines to its current size, and called directly
    // because a list whose geometry did not change gets no resize event.
    s.list->WMSize();
    s.strip->update();
  }
  update();
}

void TExplorer::fSetExpandPicture(const QImage& picture) {
  pictureExpand_ = picture;
  for (int i = 0; i < items_; ++i) sections_[static_cast<std::size_t>(i)].strip->update();
  update();
}

void TExplorer::fSetShrinkPicture(const QImage& picture) {
  pictureShrink_ = picture;
  for (auto& s : sections_) s.strip->update();
}

// Only stored here: the lists take both item pictures at the next SetExploreItems, so these are
// set before the sections are filled.
void TExplorer::fSetItemMainPicture(const QImage& picture) { pictureItemMain_ = picture; }

void TExplorer::fSetItemSubPicture(const QImage& picture) { pictureItemSub_ = picture; }

bool TExplorer::SetExploreItems(int section, int itemCount, const QString& title, TExploreListStyle style) {
  if (!ValidSection(section)) return false;
  Section& s = sections_[static_cast<std::size_t>(section)];
  // The count is tried first, so that a refused one leaves the pictures, style and title
  // untouched.
  if (!s.list->fSetItems(itemCount)) return false;
  s.list->fSetItemPicture(pictureItemMain_);
  s.list->fSetSubPicture(pictureItemSub_);
  s.list->fSetExploreStyle(style);
  s.title = title;
  s.strip->update();
  update();
  return true;
}

// Also false when the list has the elText style or the item is outside the count given to
// SetExploreItems, so that call comes first.
bool TExplorer::AddExploreString(int section, int item, const QString& title, const QString& line) {
  if (!ValidSection(section)) return false;
  const bool added = sections_[static_cast<std::size_t>(section)].list->fAddString(title, line, item);
  update();
  return added;
}

bool TExplorer::AddExploreText(int section, const QString& text) {
  if (!ValidSection(section)) return false;
  sections_[static_cast<std::size_t>(section)].list->fSetExploreText(text);
  update();
  return true;
}

// The section is not checked here; it comes from a strip, whose index was fixed when the
// constructor made it.
void TExplorer::fClickTitle(int section) {
  Section& s = sections_[static_cast<std::size_t>(section)];
  s.expanded = !s.expanded;
  ReAutoSize();
}

void TExplorer::fDbClickList(int section) {
  emit DbClickExploreList(sections_[static_cast<std::size_t>(section)].list, section);
}

void TExplorer::fDrawTitleCaption(QPainter& p, int section) const {
  const QString& title = sections_[static_cast<std::size_t>(section)].title;
  if (title.isEmpty()) return;
  const ExploreText& text = TitleText();
  const QSize extent = text.LargeExtent(title);
  p.setPen(palette().color(QPalette::WindowText));
  // Centred by the 9-point measure of the whole title: one 54 wide starts at (154 - 54) / 2 = 50.
  text.Draw(p, title, (kSectionWidth - extent.width()) / 2, (kExploreTitleHeight - extent.height()) / 2,
            width() - 10);
}

void TExplorer::paintEvent(QPaintEvent*) {
  // The whole area has to be filled, because WA_OpaquePaintEvent stops Qt from clearing it first.
  QPainter(this).fillRect(rect(), ToQColor(kBarColour));
}

void TExplorer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Recentres the sections but keeps their heights; sharing out a new bar height is left to
  // ReAutoSize.
  Layout();
}

// Sections beyond the shown count still return their list, as all of them exist from construction;
// null means an index out of range.
TExploreList* TExplorer::List(int section) const {
  return ValidSection(section) ? sections_[static_cast<std::size_t>(section)].list : nullptr;
}

QWidget* TExplorer::SectionPanel(int section) const {
  return ValidSection(section) ? sections_[static_cast<std::size_t>(section)].panel : nullptr;
}

QWidget* TExplorer::TitleStrip(int section) const {
  return ValidSection(section) ? sections_[static_cast<std::size_t>(section)].strip : nullptr;
}

bool TExplorer::Expanded(int section) const {
  return ValidSection(section) && sections_[static_cast<std::size_t>(section)].expanded;
}

int TExplorer::SectionHeight(int section) const {
  return ValidSection(section) ? sections_[static_cast<std::size_t>(section)].height : 0;
}

QString TExplorer::Title(int section) const {
  return ValidSection(section) ? sections_[static_cast<std::size_t>(section)].title : QString();
}

}  // namespace fb

#include "moc_explorer.cpp"
