/*
 * Keeps the event loop going when a handler throws, and ties the main window and the wait window
 * together for the run.
 */
#include "fusebay/mainwindow/ui/program_forms.h"

#include <QMessageBox>
#include <exception>

#include "fusebay/common/ui/button_keys.h"
#include "fusebay/mainwindow/ui/features/link_binding.h"

namespace fb {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { PressFocusedButtonOnEnter(*this); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowException("unknown error");
  }
  // After an exception the event is reported as not handled.
  return false;
}

void TApplication::ShowException(const QString& text, const QString& details) {
  // The text may name a file or quote one: shown as it stands, never as markup.
  QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) box.setDetailedText(details);
  box.exec();
}

ProgramForms::ProgramForms(const MainWindowSetup& setup)
    : frmMain(std::make_unique<TfrmMain>(setup)), frmFloatInfo(std::make_unique<TfrmFloatInfo>()) {
  // The main window gets a bare pointer; ownership stays here.
  frmMain->Links().SetWaitWindow(frmFloatInfo.get());
}

ProgramForms::~ProgramForms() {
  // Left to themselves the members would be destroyed in reverse order, the wait window first,
  // while the main window still points to it.
  frmMain.reset();
  frmFloatInfo.reset();
}

}  // namespace fb
