#pragma once
// The simulator backend: the programmers are units of a simulator in this process (in memory,
// or sharing a state folder with other processes). Lock files are used for a state folder only.

#include <memory>

#include "platform/linkvane/port_linkvane.h"
#include "sim/core/simulator.h"

namespace fb::linkvane {

class SimLinkvane final : public PortLinkvane {
 public:
  SimLinkvane(std::shared_ptr<sim::Simulator> simulator, std::filesystem::path lockFolder);
  sim::Simulator& Simulator() { return *simulator_; }
  // A unit whose state could not be saved (a full disk among others): the last problem of the
  // first such unit, until its next save succeeds.
  std::string BackendProblem() override;

 protected:
  std::vector<std::string> AttachedKeys() override;
  std::unique_ptr<IDevicePort> OpenPort(const std::string& key) override;

 private:
  std::shared_ptr<sim::Simulator> simulator_;
};

}  // namespace fb::linkvane
