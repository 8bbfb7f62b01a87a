#include "fusebay/common/ui/button_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace fb {
namespace {

constexpr const char* kRuleName = "fbPressFocusedButtonOnEnter";

class FocusedButtonEnter final : public QObject {
 public:
  explicit FocusedButtonEnter(QObject* parent) : QObject(parent) { setObjectName(kRuleName); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Ctrl+Enter and the like stay the window's.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    // A check box or a radio button is a field: Enter there presses the default button.
    if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return false;
    if (button != QApplication::focusWidget() || !button->isEnabled() || !button->isVisible()) return false;
    button->click();
    return true;
  }
};

}  // namespace

void PressFocusedButtonOnEnter(QCoreApplication& app) {
  if (app.findChild<QObject*>(kRuleName, Qt::FindDirectChildrenOnly)) return;
  app.installEventFilter(new FocusedButtonEnter(&app));
}

}  // namespace fb
