#pragma once
// One section's list in the side bar: items of a title line and text lines, 18 pixels apart,
// with a small picture in front of each, scrolled line by line with two arrow buttons.

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "fusebay/controls/explore_model.h"
#include "fusebay/controls/ui/explore_text.h"

namespace fb {

class TUpDownButton;

class TExploreList : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Items READ Items)
  Q_PROPERTY(int UpCnt READ UpCnt)
  Q_PROPERTY(int DownCnt READ DownCnt)

 public:
  explicit TExploreList(QWidget* parent = nullptr);
  ~TExploreList() override;

  int Items() const { return model_.Items(); }
  int UpCnt() const { return model_.UpCnt(); }
  int DownCnt() const { return model_.DownCnt(); }
  TExploreListStyle ListStyle() const { return model_.Style(); }
  const QImage& PictureItem() const { return pictureItem_; }
  const QImage& PictureMemo() const { return pictureMemo_; }
  // Every text handed to the elText style, one after another.
  QString Text() const { return texts_.join('\n'); }

  // False for a count outside 0..63, which changes nothing.
  bool fSetItems(int count);
  bool fAddString(const QString& title, const QString& line, int item);
  int GetListLines() const { return model_.LineCount(); }
  void Refresh();
  void fSetExploreStyle(TExploreListStyle style);
  void fSetItemPicture(const QImage& picture);
  void fSetSubPicture(const QImage& picture);
  // elText: one more text, broken into lines that fit the list.
  void fSetExploreText(const QString& text);
  // Fits the scroll to the list's height, as after a resize.
  void WMSize();
  void ResetScroll() { model_.ResetScroll(); }

  QString Line(int k, bool& isTitle) const;
  // Whether shown line k is the rest of the line above it, broken to fit the list.
  bool Continues(int k) const { return model_.Continues(k); }
  TUpDownButton* UpButton() const { return up_; }
  TUpDownButton* DownButton() const { return down_; }

 signals:
  void DblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  static constexpr int kTopMargin = 8;
  static constexpr int kLineHeight = ExploreListModel::kLineHeight;
  const ExploreText& Text_() const;
  void fDrawAString(QPainter& p, const QString& text, bool isTitle, bool continues, int row) const;
  // Where the text of a list line (not a title) starts.
  int LineTextLeft() const;
  // Where a title's text starts, after the item picture.
  int TitleTextLeft() const;
  // Narrower than this, a list is not laid out yet: its lines are not broken.
  static constexpr int kMinLineRoom = 40;
  void PlaceButtons();
  void fUpMouseDown();
  void fDownMouseDown();
  std::vector<std::string> fSplitText(const QString& text) const;
  int TextLimit() const { return width() - 10; }

  ExploreListModel model_;
  QStringList texts_;
  QImage pictureItem_, pictureMemo_;
  TUpDownButton* up_;
  TUpDownButton* down_;
  mutable std::optional<ExploreText> text_;
};

}  // namespace fb
