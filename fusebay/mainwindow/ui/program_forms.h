#pragma once
// The program's start-up: the application object that shows escaped exceptions, and the forms
// that live for the whole run, created in their order (the main window first).

#include <QApplication>
#include <memory>

#include "fusebay/mainwindow/ui/frm_float_info.h"
#include "fusebay/mainwindow/ui/frm_main.h"

namespace fb {

// An exception that escapes an event handler is shown in a message box and the program goes on.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  // The exception box (no title of its own); details, when given, behind its details button.
  static void ShowException(const QString& text, const QString& details = {});
};

struct ProgramForms {
  explicit ProgramForms(const MainWindowSetup& setup);
  // The main window goes first: it may still use the others while it shuts down.
  ~ProgramForms();
  ProgramForms(const ProgramForms&) = delete;
  ProgramForms& operator=(const ProgramForms&) = delete;

  std::unique_ptr<TfrmMain> frmMain;
  std::unique_ptr<TfrmFloatInfo> frmFloatInfo;
};

}  // namespace fb
