#include "fusebay/common/ui/testing/key_walk.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <map>

namespace fb::testing {
namespace {

bool IsPressButton(const QWidget* w) {
  auto* b = qobject_cast<const QAbstractButton*>(w);
  return b && !qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b);
}

// Whether any part of the control lies where the user sees it: inside each of its parents (a
// scroll area's content counts whole, since the area scrolls to the control it gives the focus)
// and inside the window.
bool PlacedInView(const QWidget& control, const QWidget& window) {
  if (!control.isVisible() || control.width() <= 0 || control.height() <= 0) return false;
  QRect r = control.rect();
  const QWidget* w = &control;
  while (w != &window) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return false;
    r = r.translated(w->pos());
    auto* area = parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    const bool scrolledContent = area && area->viewport() == parent;
    if (!scrolledContent) r = r.intersected(parent->rect());
    if (r.isEmpty()) return false;
    w = parent;
  }
  return true;
}

// A control the user could go to: seen, usable, taking Tab, and not standing in for another.
bool WantsTab(const QWidget& w, const QWidget& window) {
  return w.window() == &window && w.isEnabled() && (w.focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
         !w.focusProxy() && PlacedInView(w, window);
}

bool Reached(const QWidget& w, const std::vector<QWidget*>& stops) {
  for (const QWidget* s : stops) {
    if (s == &w || w.isAncestorOf(s) || s->focusProxy() == &w) return true;
    // One radio button of a group is its Tab stop; the arrow keys move in the group.
    auto* radio = qobject_cast<const QRadioButton*>(&w);
    if (radio && radio->autoExclusive() && qobject_cast<const QRadioButton*>(s) && s->parentWidget() == w.parentWidget())
      return true;
  }
  return false;
}

// Counts the presses of the window's buttons once their own actions are cut off.
class PressLog : public QObject {
 public:
  explicit PressLog(QWidget& window) {
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
      if (!IsPressButton(b)) continue;
      for (auto signal : {&QAbstractButton::pressed, &QAbstractButton::released})
        QObject::disconnect(b, signal, nullptr, nullptr);
      QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
      QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr);
      connect(b, &QAbstractButton::clicked, this, [this, b] { pressed.push_back(b); });
    }
  }
  std::vector<QWidget*> pressed;
};

// Holds back Escape where it reaches the window, and notes that it did.
class EscapeCatch : public QObject {
 public:
  bool reached = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      reached = true;
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

std::string Names(const std::vector<QWidget*>& controls) {
  std::string out;
  for (const QWidget* w : controls) out += (out.empty() ? "" : ", ") + ControlName(*w);
  return out.empty() ? "nothing" : out;
}

}  // namespace

std::string ControlName(const QWidget& control) {
  QString name = control.objectName();
  if (name.isEmpty() && control.parentWidget()) name = "in " + control.parentWidget()->objectName();
  return name.toStdString() + " (" + control.metaObject()->className() + ")";
}

KeyWalk WalkWithKeys(QWidget& window) {
  KeyWalk walk;
  QApplication::setActiveWindow(&window);
  QApplication::processEvents();
  QWidget* first = QApplication::focusWidget();
  if (!first || first->window() != &window) {
    walk.faults.push_back("no control of the window has the focus");
    return walk;
  }
  // Tab round: the walk ends where it began, or where it comes back to a stop already seen.
  QWidget* at = first;
  walk.stops.push_back(at);
  for (int step = 0; step < 400; ++step) {
    QTest::keyClick(at, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    if (!next || next->window() != &window) {
      walk.faults.push_back("Tab from " + ControlName(*at) + " leaves the window");
      break;
    }
    if (next == at) {
      // Where it is the window's only stop, Tab has nowhere else to go.
      const QList<QWidget*> all = window.findChildren<QWidget*>();
      if (std::any_of(all.begin(), all.end(), [&](QWidget* w) { return w != at && WantsTab(*w, window); }))
        walk.faults.push_back("Tab does not leave " + ControlName(*at));
      break;
    }
    if (std::find(walk.stops.begin(), walk.stops.end(), next) != walk.stops.end()) break;
    walk.stops.push_back(next);
    at = next;
  }
  for (QWidget* s : walk.stops) {
    if (!PlacedInView(*s, window)) walk.faults.push_back("Tab stops at " + ControlName(*s) + ", which no one sees");
    if (IsPressButton(s)) walk.buttons.push_back(s);
  }
  for (QWidget* w : window.findChildren<QWidget*>())
    if (WantsTab(*w, window) && !Reached(*w, walk.stops))
      walk.faults.push_back("Tab never reaches " + ControlName(*w));

  // Enter on each button presses that one.
  PressLog log(window);
  for (QWidget* b : walk.buttons) {
    if (!b->isVisible() || !b->isEnabled()) continue;
    b->setFocus(Qt::TabFocusReason);
    log.pressed.clear();
    QTest::keyClick(b, Qt::Key_Return);
    if (log.pressed != std::vector<QWidget*>{b})
      walk.faults.push_back("Enter on " + ControlName(*b) + " pressed " + Names(log.pressed));
    if (!window.isVisible()) {
      walk.faults.push_back("Enter on " + ControlName(*b) + " closed the window");
      return walk;
    }
  }
  // Escape on each goes on to the window, pressing nothing on its way.
  EscapeCatch escape;
  window.installEventFilter(&escape);
  for (QWidget* b : walk.buttons) {
    if (!b->isVisible() || !b->isEnabled()) continue;
    b->setFocus(Qt::TabFocusReason);
    log.pressed.clear();
    escape.reached = false;
    QTest::keyClick(b, Qt::Key_Escape);
    if (!escape.reached || !log.pressed.empty())
      walk.faults.push_back("Escape on " + ControlName(*b) + (escape.reached ? "" : " never reached the window") +
                            (log.pressed.empty() ? "" : ", pressed " + Names(log.pressed)));
  }
  window.removeEventFilter(&escape);
  return walk;
}

std::vector<std::string> SharedMnemonics(QWidget& window) {
  std::map<QChar, std::vector<QWidget*>> byLetter;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->window() != &window || !PlacedInView(*w, window)) continue;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      text = b->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      text = g->title();
    else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
      text = l->text();
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (key.isEmpty()) continue;
    const QChar letter = QChar(static_cast<char16_t>(key[0].key())).toUpper();
    byLetter[letter].push_back(w);
  }
  std::vector<std::string> shared;
  for (const auto& [letter, controls] : byLetter)
    if (controls.size() > 1) shared.push_back(QString(letter).toStdString() + ": " + Names(controls));
  return shared;
}

}  // namespace fb::testing
