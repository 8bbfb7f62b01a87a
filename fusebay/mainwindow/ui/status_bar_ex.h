#pragma once
// TStatusBarEx: a status bar of fixed-width text panels that can host child controls placed by
// its owner (the main window's link light).

#include <QStatusBar>
#include <QString>
#include <array>

namespace fb {

class TStatusBarEx : public QStatusBar {
  Q_OBJECT

 public:
  explicit TStatusBarEx(QWidget* parent = nullptr);

  int PanelCount() const { return kPanels; }
  // The last panel reaches to the right edge whatever its width says.
  void SetPanelWidth(int panel, int width);
  int PanelWidth(int panel) const;
  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;

 signals:
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr int kPanels = 5;
  struct Panel {
    int width = 50;
    QString text;
  };
  std::array<Panel, kPanels> panels_;
};

}  // namespace fb
