#pragma once
// The window's commands bound to the controls that run them, by the controls' form names: tool
// buttons, push buttons and menu items. A feature binds its own commands; a control nobody has
// bound stays offered but disabled.

#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace fb {

class CommandTable {
 public:
  // form holds every control named here.
  explicit CommandTable(QWidget& form) : form_(form) {}

  // The named controls run the command and become usable. A name the form does not have is a
  // fault of the program (std::logic_error).
  void Bind(std::initializer_list<const char*> controls, std::function<void()> run);
  // As Bind, leaving the controls disabled: commands that other states make usable.
  void Connect(std::initializer_list<const char*> controls, std::function<void()> run);
  void SetUsable(const char* control, bool usable);
  bool Usable(const char* control) const;
  // Shown or hidden; a tool-bar button through its action, which carries its visibility.
  void SetOffered(const char* control, bool offered);
  // Runs after every command has run (the settings note what the user set).
  void AfterEach(std::function<void()> hook) { after_ = std::move(hook); }

  // Menu items and menu heads by form name; null for an unknown name.
  QAction* Item(const QString& name) const;
  QMenu* Head(const QString& name) const;

 private:
  QObject& Find(const char* name) const;

  void Run(const std::function<void()>& run) const;

  QWidget& form_;
  std::function<void()> after_;
};

}  // namespace fb
