#include "vaultdesk/ui/frame_feedback.h"

#include <QApplication>
#include <QProgressBar>

#include "platform/polyglotte/polyglotte.h"
#include "vaultdesk/ui/main_frame.h"
#include "vaultdesk/ui/plain_message_box.h"

namespace fb::vault {

FrameFeedback::~FrameFeedback() {
  while (cursors_ > 0) WaitCursor(false);
}

void FrameFeedback::Status(int id) { frame_.ShowStatusOf(id); }

void FrameFeedback::WithdrawStatus(int id) {
  if (frame_.StatusId() == id) frame_.ShowStatus({});
}

std::string FrameFeedback::Text(int id) { return polyglotte::ResString(0, id); }

void FrameFeedback::Message(int id) { MessageText(polyglotte::ResString(0, id)); }

void FrameFeedback::MessageText(const std::string& text) {
  if (unattended_) {
    unattended_->Inform(BoxTitle().toStdString(), text);
    return;
  }
  ShowPlainMessage(&frame_, QMessageBox::Information, BoxTitle(), QString::fromStdString(text));
}

bool FrameFeedback::Confirm(const std::string& text) {
  if (unattended_) {
    if (auto it = answered_.find(text); it != answered_.end()) return it->second;
    const bool yes = unattended_->Ask(BoxTitle().toStdString(), text, PromptButtons::YesNoDefaultNo, PromptIcon::Question) ==
                     PromptAnswer::Yes;
    answered_.emplace(text, yes);
    return yes;
  }
  // Every question here loses projects on Yes (format, delete): Enter answers No.
  return ShowPlainMessage(&frame_, QMessageBox::Question, BoxTitle(), QString::fromStdString(text),
                          QMessageBox::Yes | QMessageBox::No, {}, QMessageBox::No) == QMessageBox::Yes;
}

void FrameFeedback::ProgressRange(int range) { frame_.Progress()->setRange(0, std::max(range, 1)); }

void FrameFeedback::ProgressShow(int position) { frame_.Progress()->setValue(position); }

// The window system's own work (a dialog just answered taken off the screen, the windows under it
// drawn again) and the window's pending paints run once per block; input, timers and sockets wait
// until the long operation is over, so no second command or download can start inside it.
void FrameFeedback::PumpPaint() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
}

void FrameFeedback::WaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++cursors_;
  } else if (cursors_ > 0) {
    QApplication::restoreOverrideCursor();
    --cursors_;
  }
}

}  // namespace fb::vault
