#pragma once
// Waits of the tests that start the programs as processes.

#include <QProcess>
#include <chrono>
#include <functional>
#include <thread>

namespace fb::testing {

// Polls until pred holds or the time is up; true when it held.
inline bool WaitUntil(const std::function<bool()>& pred, int seconds = 120) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process that has ended. waitForFinished says false for one a read has already seen end.
inline bool Finished(QProcess& process) {
  return process.state() == QProcess::NotRunning || process.waitForFinished(50);
}

}  // namespace fb::testing
