#pragma once
// A push button that always keeps its frame and margins clear of its caption, whatever width the
// style reports for it: the consoles' buttons carry long English captions in rows with fields, and
// the operation dialogs' buttons carry their Alt keys after the caption. A longer caption widens
// the button rather than being cut; it is never narrower than its floor.

#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace fb {

class TCaptionButton : public QPushButton {
 public:
  TCaptionButton(const QString& caption, QWidget* parent, const char* name, int floorWidth = 0)
      : QPushButton(caption, parent), floorWidth_(floorWidth) {
    setObjectName(name);
  }
  QSize sizeHint() const override {
    QSize size = QPushButton::sizeHint();
    const int text = fontMetrics().horizontalAdvance(text_());
    const int room = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                     2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    size.setWidth(std::max({size.width(), text + room, floorWidth_}));
    return size;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QString text_() const { return QPushButton::text(); }
  int floorWidth_;
};

}  // namespace fb
