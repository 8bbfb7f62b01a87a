#include "fusebay/controls/ui/run_guard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <utility>

namespace fb {
namespace {

class UserInputDrop : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return IsUserInput(*event); }
};

}  // namespace

bool IsUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

void DropQueuedUserInput() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  UserInputDrop drop;
  app->installEventFilter(&drop);
  // No timers: what they start belongs to the window's own time after the run.
  QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
  app->removeEventFilter(&drop);
}

TRunGuard::RunScope::~RunScope() {
  // Still marked while the queue empties: a close met there waits for RunEnded as any other.
  if (!outer_ && queued_ == QueuedInput::Dropped) DropQueuedUserInput();
  guard_.running_ = outer_;
}

TRunGuard::TRunGuard(CloseRules rules, std::function<void()> cancel, std::function<void()> close)
    : rules_(rules), cancel_(std::move(cancel)), close_(std::move(close)) {}

bool TRunGuard::MayClose() {
  if (!Running()) return true;
  if (rules_.waitForRun) {
    closePending_ = true;
    if (rules_.cancelsRun) Cancel();
  }
  return false;
}

void TRunGuard::RunEnded() {
  if (std::exchange(closePending_, false) && close_) close_();
}

void TRunGuard::GuardedRun(const std::function<void()>& body) {
  {
    RunScope run(*this);
    body();
  }
  if (!running_) RunEnded();
}

// The guard asks the dialog (not the other way round) whether a run is under way, so that a
// dialog whose run is an engine's state answers through RunInProgress.
TGuardedDialog::TGuardedDialog(CloseRules rules, QWidget* parent)
    : QDialog(parent), guard_(rules, [this] { CancelRun(); }, [this] { reject(); }) {
  guard_.SetRunningQuery([this] { return RunInProgress(); });
}

void TGuardedDialog::done(int result) {
  if (!guard_.MayClose() || closing_) return;
  closing_ = true;
  BeforeFormClose();
  FormClose();
  QDialog::done(result);
  closing_ = false;
}

void TGuardedDialog::closeEvent(QCloseEvent* event) {
  if (!guard_.MayClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TGuardedDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (guard_.EscapeAsksClose()) reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace fb

#include "moc_run_guard.cpp"
