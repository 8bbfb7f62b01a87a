#pragma once
// The running Vaultdesk's socket in the user's private folder: Fusebay asks on it to close (it
// does so before it hands a new project over), and a second copy hands its arguments over on it.

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libs/handover/vaultdesk_handover.h"

class QSocketNotifier;

namespace fb::vault {

class InstanceSocket : public QObject {
  Q_OBJECT

 public:
  explicit InstanceSocket(QObject* parent = nullptr);
  ~InstanceSocket() override;

  // False (*error says why) when another copy answers on the socket or it cannot be made. A close
  // request is answered busy while busy says so; taken, the socket stays until this object goes,
  // which is after the program has let go of the programmer.
  bool Listen(const std::filesystem::path& socket, std::function<bool()> busy = {}, std::string* error = nullptr);

 signals:
  // A close request of this user; the socket is already gone.
  void CloseRequested();
  // A second start of this user: come to the front and take its arguments.
  void ShowRequested(const std::vector<std::string>& args);

 private:
  void Serve();

  handover::CloseListener listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace fb::vault
