/*
 * Shows a message box on the GUI thread and returns the user's answer in the program's own terms.
 * Ask may be called from another thread, which then waits until the box is closed. The helpers
 * translate the button set and icon to Qt's values and the pressed button back.
 */
#include "fusebay/mainwindow/ui/message_box_prompt.h"

#include <QMessageBox>

#include "fusebay/mainwindow/ui/gui_thread.h"

namespace fb {
namespace {

QMessageBox::StandardButtons ButtonsFor(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
    // Both Yes/No sets show the same buttons; Ask makes the difference by setting the default
    // button.
    case PromptButtons::YesNoDefaultNo: return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case PromptButtons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon IconFor(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

PromptAnswer AnswerFor(int button, PromptButtons buttons) {
  switch (button) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    // The Cancel button has no case of its own: it leaves the switch here and becomes Cancel at
    // the final return.
    default: break;
  }
  // Closed without a button: a box with only OK was still acknowledged.
  return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
}

}  // namespace

PromptAnswer MessageBoxPrompt::Ask(const std::string& title, const std::string& text, PromptButtons buttons,
                                   PromptIcon icon) {
  // Capturing by reference works because Call does not return before the box has closed. Once the
  // window is closing, a worker thread gets Cancel without any box, even where only OK was
  // offered.
  return gui_.Call<PromptAnswer>(
      [&] {
        // A window that is not visible is not used as parent, so the box then stands on its own.
        QMessageBox box(IconFor(icon), QString::fromStdString(title), QString::fromStdString(text),
                        ButtonsFor(buttons), window_.isVisible() ? &window_ : nullptr);
        // Texts carry names from files, projects and other programs: never markup.
        box.setTextFormat(Qt::PlainText);
        if (buttons == PromptButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
        // exec() runs its own event loop, so other events of the program are handled while the box
        // is open.
        return AnswerFor(box.exec(), buttons);
      },
      PromptAnswer::Cancel);
}

}  // namespace fb
