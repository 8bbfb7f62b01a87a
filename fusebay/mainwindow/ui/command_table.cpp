/*
 * Finds controls by object name and lets actions and buttons be wired, enabled and hidden through
 * one set of calls. A trigger goes through Run, which calls the command and then the hook. The
 * connections capture the table itself, so it must live as long as the form's controls can send
 * signals.
 */
#include "fusebay/mainwindow/ui/command_table.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QWidget>
#include <stdexcept>

namespace fb {

QObject& CommandTable::Find(const char* name) const {
  if (QAction* item = Item(name)) return *item;
  if (auto* button = form_.findChild<QAbstractButton*>(name)) return *button;
  throw std::logic_error(std::string("the main window has no control named ") + name);
}

void CommandTable::Run(const std::function<void()>& run) const {
  run();
  // If the command throws, the hook is skipped. It is looked up at each run, so it may be set
  // after the binding.
  if (after_) after_();
}

void CommandTable::Connect(std::initializer_list<const char*> controls, std::function<void()> run) {
  for (const char* name : controls) {
    QObject& control = Find(name);
    if (auto* item = qobject_cast<QAction*>(&control))
      QObject::connect(item, &QAction::triggered, &form_, [this, run] { Run(run); });
    else
      QObject::connect(static_cast<QAbstractButton*>(&control), &QAbstractButton::clicked, &form_,
                       [this, run] { Run(run); });
  }
}

void CommandTable::Bind(std::initializer_list<const char*> controls, std::function<void()> run) {
  Connect(controls, std::move(run));
  for (const char* name : controls) SetUsable(name, true);
}

void CommandTable::SetUsable(const char* control, bool usable) {
  // The cast to QWidget below holds because Find returns either a QAction or a QAbstractButton.
  QObject& c = Find(control);
  if (auto* item = qobject_cast<QAction*>(&c))
    item->setEnabled(usable);
  else
    static_cast<QWidget&>(c).setEnabled(usable);
}

bool CommandTable::Usable(const char* control) const {
  QObject& c = Find(control);
  if (auto* item = qobject_cast<QAction*>(&c)) return item->isEnabled();
  return static_cast<QWidget&>(c).isEnabled();
}

void CommandTable::SetOffered(const char* control, bool offered) {
  QObject& c = Find(control);
  if (auto* item = qobject_cast<QAction*>(&c)) {
    item->setVisible(offered);
    return;
  }
  auto& button = static_cast<QWidget&>(c);
  if (auto* bar = qobject_cast<QToolBar*>(button.parentWidget())) {
    // The bar keeps an action for each widget placed on it; comparing widgets finds the one for
    // this button.
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == &button) a->setVisible(offered);
    return;
  }
  button.setVisible(offered);
}

QAction* CommandTable::Item(const QString& name) const { return form_.findChild<QAction*>(name); }

QMenu* CommandTable::Head(const QString& name) const { return form_.findChild<QMenu*>(name); }

}  // namespace fb
