#pragma once
// A panel with a one-pixel raised bevel (or none) and its caption centred: the base of the
// design surface's panel and of the page control's tab sheets.

#include <QFrame>
#include <QString>

namespace fb {

class CaptionPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit CaptionPanel(QWidget* parent, bool raised = true);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace fb
