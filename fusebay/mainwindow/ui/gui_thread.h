#pragma once
// Calls from worker threads handed over to the GUI thread. The link, the catalogue and the
// reporter call the window's services from whichever thread they run on.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

namespace fb {

class GuiThread {
 public:
  // owner lives on the GUI thread and outlives every call.
  explicit GuiThread(QObject& owner) : owner_(owner) {}

  bool OnGuiThread() const { return QThread::currentThread() == owner_.thread(); }

  // Runs f on the GUI thread: at once there, else queued (fire and forget).
  void Post(std::function<void()> f) {
    if (OnGuiThread()) {
      f();
      return;
    }
    QMetaObject::invokeMethod(&owner_, std::move(f), Qt::QueuedConnection);
  }

  // Runs f on the GUI thread and returns its result; the fallback once the window is closing,
  // when nothing may wait for it any more.
  template <typename R>
  R Call(std::function<R()> f, R fallback) {
    if (OnGuiThread()) return f();
    if (closing_) return fallback;
    R result = fallback;
    QMetaObject::invokeMethod(&owner_, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }

  void SetClosing() { closing_ = true; }
  bool Closing() const { return closing_; }

 private:
  QObject& owner_;
  std::atomic<bool> closing_{false};
};

}  // namespace fb
