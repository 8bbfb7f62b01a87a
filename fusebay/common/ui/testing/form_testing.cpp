#include "fusebay/common/ui/testing/form_testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <cstdlib>
#include <optional>

namespace fb::testing {
namespace {

QString Shown(const QString& caption) {
  QString s = caption;
  s.remove('&');
  return s;
}

QString WidenLine(const QString& line, const QFontMetrics& metrics) {
  const QString shown = Shown(line);
  if (shown.trimmed().isEmpty()) return line;
  const int target = (metrics.horizontalAdvance(shown) * 3 + 1) / 2;
  QString wide = line;
  for (int i = 0; metrics.horizontalAdvance(Shown(wide)) < target; ++i) wide += shown[i % shown.size()];
  return wide;
}

void Settle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

bool InsideMenu(const QWidget& w) {
  for (const QWidget* p = &w; p; p = p->parentWidget())
    if (qobject_cast<const QMenu*>(p)) return true;
  return false;
}

// Shown as part of the form: visible there and not moved out of its parent's sight.
bool OnShow(const QWidget& w, const QWidget& form) {
  if (!w.isVisibleTo(&form) || InsideMenu(w)) return false;
  const QWidget* parent = w.parentWidget();
  return !parent || parent->rect().intersects(w.geometry());
}

// The width the control's text needs (with what the control draws beside it), and the width it
// has; nothing when the control shows no caption.
struct Need {
  int need = 0, have = 0;
  QString text;
};

std::optional<Need> NeedOf(QWidget& w) {
  if (auto* label = qobject_cast<QLabel*>(&w)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return std::nullopt;
    if (label->wordWrap()) return Need{label->heightForWidth(label->width()), label->height(), label->text()};
    return Need{label->sizeHint().width(), label->width(), label->text()};
  }
  if (auto* group = qobject_cast<QGroupBox*>(&w)) {
    if (group->title().isEmpty()) return std::nullopt;
    return Need{group->minimumSizeHint().width(), group->width(), group->title()};
  }
  auto* button = qobject_cast<QAbstractButton*>(&w);
  if (!button || button->text().isEmpty()) return std::nullopt;
  if (qobject_cast<QPushButton*>(button)) {
    const QStyle* style = button->style();
    int need = button->fontMetrics().horizontalAdvance(Shown(button->text())) +
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    return Need{need, button->width(), button->text()};
  }
  return Need{button->sizeHint().width(), button->width(), button->text()};
}

void SetCaption(QWidget& w, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(&w))
    label->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(&w))
    group->setTitle(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(&w))
    button->setText(text);
}

}  // namespace

QString WidenedCaption(const QString& text, const QWidget& control) {
  QStringList lines = text.split('\n');
  for (QString& line : lines) line = WidenLine(line, control.fontMetrics());
  return lines.join('\n');
}

std::vector<std::string> WideCaptionFaults(QWidget& form) {
  // Shown first: some forms set their captions when they are shown.
  form.show();
  Settle();
  std::vector<QWidget*> controls = {&form};
  for (QWidget* w : form.findChildren<QWidget*>()) controls.push_back(w);
  for (QWidget* w : controls)
    if (std::optional<Need> n = NeedOf(*w)) SetCaption(*w, WidenedCaption(n->text, *w));
  Settle();

  std::vector<std::string> faults;
  for (QWidget* w : controls) {
    if (w != &form && !OnShow(*w, form)) continue;
    std::optional<Need> n = NeedOf(*w);
    if (!n || n->need <= n->have) continue;
    faults.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() + ") \"" +
                     n->text.toStdString() + "\" needs " + std::to_string(n->need) + " px, has " +
                     std::to_string(n->have));
  }
  return faults;
}

::testing::AssertionResult CaptionsFitWhenWide(QWidget& form, const std::string& shot) {
  const std::vector<std::string> faults = WideCaptionFaults(form);
  if (!shot.empty()) SaveFormShot(form, shot);
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << form.objectName().toStdString() << " cuts wide captions:";
  for (const std::string& f : faults) result << "\n  " << f;
  return result;
}

std::string SaveFormShot(QWidget& widget, const std::string& name) {
  const char* folder = std::getenv("FB_TEST_OUTPUT");
  const QString dir = folder && *folder ? QString::fromLocal8Bit(folder) : QDir::currentPath();
  QDir().mkpath(dir);
  const QString path = dir + "/" + QString::fromStdString(name) + ".png";
  return widget.grab().save(path, "PNG") ? path.toStdString() : std::string();
}

}  // namespace fb::testing
