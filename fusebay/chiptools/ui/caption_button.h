#pragma once
// A push button that always keeps its frame and margins clear of its caption, whatever width the
// style reports for it: the consoles' buttons carry long English captions in rows with fields.

#include <QPushButton>
#include <QStyle>

namespace fb {

class TCaptionButton : public QPushButton {
 public:
  TCaptionButton(const QString& caption, QWidget* parent, const char* name) : QPushButton(caption, parent) {
    setObjectName(name);
  }
  QSize sizeHint() const override {
    QSize size = QPushButton::sizeHint();
    const int text = fontMetrics().horizontalAdvance(text_());
    const int room = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                     2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    size.setWidth(std::max(size.width(), text + room));
    return size;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QString text_() const { return QPushButton::text(); }
};

}  // namespace fb
