#include "vaultdesk/ui/instance_socket.h"

#include <QSocketNotifier>

namespace fb::vault {

InstanceSocket::InstanceSocket(QObject* parent) : QObject(parent) {}

InstanceSocket::~InstanceSocket() {
  notifier_.reset();
  listener_.Stop();
}

bool InstanceSocket::Listen(const std::filesystem::path& socket, std::function<bool()> busy, std::string* error) {
  notifier_.reset();
  listener_.KeepSocketUntilStop();
  listener_.SetBusyCheck(std::move(busy));
  if (!listener_.Listen(socket, error)) return false;
  notifier_ = std::make_unique<QSocketNotifier>(listener_.Descriptor(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &InstanceSocket::Serve);
  return true;
}

void InstanceSocket::Serve() {
  // The window closes after the answer; the asker waits for the socket to go, which it does once
  // the program has ended (and let go of the programmer). A close request during a command is
  // answered busy, and the command goes on. A forwarded
  // start is taken before the answer: the second copy ends only then, and the Fusebay that
  // started it takes the programmer back once it has ended unless this copy has it by then.
  handover::ListenerRequest request =
      listener_.TakeRequest(0, {}, [this](const std::vector<std::string>& args) { emit ShowRequested(args); });
  if (request.kind == handover::ListenerRequest::Kind::Close) {
    notifier_.reset();
    emit CloseRequested();
  }
}

}  // namespace fb::vault

#include "moc_instance_socket.cpp"
