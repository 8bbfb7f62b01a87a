/*
 * Runs one shared timer for the blinking controls and flips a common phase at each timeout. A
 * BlinkSubscription connects to Tick and joins on Start, then undoes both on Stop; the member
 * count decides whether the timer runs.
 */
#include "fusebay/controls/ui/blink_clock.h"

namespace fb {

BlinkClock& BlinkClock::Instance() {
  static BlinkClock clock;
  return clock;
}

BlinkClock::BlinkClock() {
  timer_.setInterval(kPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &BlinkClock::Step);
}

void BlinkClock::Join() {
  ++members_;
  UpdateTimer();
}

void BlinkClock::Leave() {
  if (members_ > 0) --members_;
  UpdateTimer();
}

void BlinkClock::SetManual(bool manual) {
  manual_ = manual;
  UpdateTimer();
}

void BlinkClock::UpdateTimer() {
  const bool run = !manual_ && members_ > 0;
  // Starting an active QTimer would restart its period, so a late joiner must not disturb the
  // beat.
  if (run && !timer_.isActive())
    timer_.start();
  else if (!run && timer_.isActive())
    timer_.stop();
}

void BlinkClock::Step() {
  phase_ = !phase_;
  emit Tick(phase_);
}

void BlinkSubscription::Start() {
  if (running_) return;
  running_ = true;
  connection_ = QObject::connect(&BlinkClock::Instance(), &BlinkClock::Tick, context_, onTick_);
  BlinkClock::Instance().Join();
}

void BlinkSubscription::Stop() {
  if (!running_) return;
  running_ = false;
  QObject::disconnect(connection_);
  BlinkClock::Instance().Leave();
}

}  // namespace fb

#include "moc_blink_clock.cpp"
