#pragma once
// A stand-in for a running Vaultdesk: it listens on the hand-over socket in a thread of its own
// and, unless told to hang, closes when asked, noting the moment in a shared event list.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libs/handover/vaultdesk_handover.h"

namespace fb::handover::testing {

class FakeVaultdesk {
 public:
  // events: where "closed" is noted; hang: listen but never answer.
  FakeVaultdesk(const std::filesystem::path& socket, std::function<void(const std::string&)> note,
                bool hang = false)
      : note_(std::move(note)) {
    listening_ = listener_.Listen(socket);
    if (!listening_ || hang) return;
    thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        // Noted before the socket goes: the asker sees the close before anything it does next.
        if (listener_.TakeCloseRequest(20, [this] {
              closed_ = true;
              note_("closed");
            }))
          return;
      }
    });
  }
  ~FakeVaultdesk() {
    if (thread_.joinable()) {
      thread_.request_stop();
      thread_.join();
    }
    listener_.Stop();
  }
  bool Listening() const { return listening_; }
  bool Closed() const { return closed_; }

 private:
  CloseListener listener_;
  std::function<void(const std::string&)> note_;
  bool listening_ = false;
  std::atomic<bool> closed_{false};
  std::jthread thread_;
};

}  // namespace fb::handover::testing
