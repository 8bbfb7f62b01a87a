#pragma once
// One blink phase for every status line and log, so that all of them blink in step: a single
// timer flips the phase and tells the controls that currently blink.

#include <QObject>
#include <QTimer>
#include <functional>

namespace fb {

class BlinkClock : public QObject {
  Q_OBJECT
 public:
  static BlinkClock& Instance();

  bool Phase() const { return phase_; }
  // A control that starts blinking joins, and leaves when it stops; the timer runs while any
  // control is joined.
  void Join();
  void Leave();
  int Members() const { return members_; }

  // Tests step the phase themselves: with manual on the timer never runs.
  void SetManual(bool manual);
  void Step();

 signals:
  void Tick(bool phase);

 private:
  static constexpr int kPeriodMs = 336;
  BlinkClock();
  void UpdateTimer();

  QTimer timer_;
  bool phase_ = true;
  bool manual_ = false;
  int members_ = 0;
};

// Joins the clock while blinking and forwards its ticks; a member of each blinking control.
class BlinkSubscription {
 public:
  BlinkSubscription(QObject* context, std::function<void(bool phase)> onTick)
      : context_(context), onTick_(std::move(onTick)) {}
  ~BlinkSubscription() { Stop(); }
  BlinkSubscription(const BlinkSubscription&) = delete;
  BlinkSubscription& operator=(const BlinkSubscription&) = delete;

  void Start();
  void Stop();
  bool Running() const { return running_; }

 private:
  QObject* context_;
  std::function<void(bool)> onTick_;
  QMetaObject::Connection connection_;
  bool running_ = false;
};

}  // namespace fb
