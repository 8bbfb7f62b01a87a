#pragma once
// The collapsible side bar: up to three stacked sections, each a title strip that expands or
// collapses it and a list below; a double click on a list names its section.

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "fusebay/controls/explore_model.h"
#include "fusebay/controls/ui/explore_text.h"

namespace fb {

class TExploreList;

class TExplorer : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Items READ Items)

 public:
  static constexpr int kSections = 3;
  static constexpr int kSectionWidth = 154;
  static constexpr TColor kBarColour = 0x959492;

  explicit TExplorer(QWidget* parent = nullptr);
  ~TExplorer() override;

  int Items() const { return items_; }
  // Shows the first count sections; false for a count outside 0..3, which changes nothing.
  bool fSetItems(int count);

  const QImage& PictureExpand() const { return pictureExpand_; }
  const QImage& PictureShrink() const { return pictureShrink_; }
  const QImage& PictureItemMain() const { return pictureItemMain_; }
  const QImage& PictureItemSub() const { return pictureItemSub_; }
  void fSetExpandPicture(const QImage& picture);
  void fSetShrinkPicture(const QImage& picture);
  void fSetItemMainPicture(const QImage& picture);
  void fSetItemSubPicture(const QImage& picture);

  // Each is false for a section outside 0..2 (and SetExploreItems for more than 63 items), and
  // then changes nothing.
  bool SetExploreItems(int section, int itemCount, const QString& title, TExploreListStyle style);
  bool AddExploreString(int section, int item, const QString& title, const QString& line);
  bool AddExploreText(int section, const QString& text);
  void ReAutoSize();

  TExploreList* List(int section) const;
  QWidget* SectionPanel(int section) const;
  QWidget* TitleStrip(int section) const;
  bool Expanded(int section) const;
  int SectionHeight(int section) const;
  QString Title(int section) const;

 signals:
  // sender is the list, nIndex its section.
  void DbClickExploreList(QObject* sender, int nIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TitleStrip_;
  struct Section {
    QWidget* panel = nullptr;
    TitleStrip_* strip = nullptr;
    TExploreList* list = nullptr;
    bool expanded = true;
    int height = kExploreMinSection;
    int top = 0;
    QString title;
  };

  // Stacks the shown sections; a collapsed one shows only its title strip.
  void Layout();
  void fClickTitle(int section);
  void fDbClickList(int section);
  void fDrawTitleCaption(QPainter& p, int section) const;
  const ExploreText& TitleText() const;
  bool ValidSection(int section) const { return section >= 0 && section < kSections; }

  std::array<Section, kSections> sections_;
  int items_ = 0;
  QImage pictureExpand_, pictureShrink_, pictureItemMain_, pictureItemSub_;
  mutable std::optional<ExploreText> titleText_;
};

}  // namespace fb
