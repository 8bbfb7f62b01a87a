#include "vaultdesk/ui/plain_message_box.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>

namespace fb::vault {

namespace {

// A title bar holds the window's icon and its three buttons beside the title, each about as wide
// as the bar is high, with a margin at either end. Qt sizes a box by its text, and a short text
// ("密码错误!") leaves the title only dots.
int TitleBarWidth(const QWidget& window, const QString& title) {
  QFont font = window.font();
  font.setBold(true);  // most title bars draw it bold
  return QFontMetrics(font).horizontalAdvance(title) + 6 * window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

}  // namespace

QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             const QString& details, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  if (!details.isEmpty()) box.setDetailedText(details);
  // The box takes the width of its layout: a row as wide as the title bar needs.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleBarWidth(box, title), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace fb::vault
