/*
 * Offers a simulator's units as programmers to the inherited link, which asks for the attached
 * keys and then for a port by key. Each port passes its transfers to the unit together with the
 * token from opening, and FromSim turns the results into the link's own codes. Ports refer to
 * units without owning them, so they work only while the simulator lives; simulator_ shares its
 * ownership.
 */
#include "platform/linkvane/sim_linkvane.h"

namespace fb::linkvane {

namespace {

// Byte counts pass unchanged; a negative code without a counterpart becomes kFailed.
int FromSim(int result) {
  if (result >= 0) return result;
  if (result == sim::kSimNoDevice) return kNoDevice;
  if (result == sim::kSimTimeout) return kTimeout;
  return kFailed;
}

class SimPort final : public IDevicePort {
 public:
  // A token does not survive unplugging: after a replug the old port still gets kNoDevice, and the
  // programmer must be opened again.
  SimPort(sim::Unit& unit, std::uint64_t token) : unit_(unit), token_(token) {}
  int Read(int pipe, std::uint8_t* buffer, int length, int timeoutMs) override {
    return FromSim(unit_.Read(token_, pipe, buffer, length, timeoutMs));
  }
  int Write(int pipe, const std::uint8_t* buffer, int length, int timeoutMs) override {
    return FromSim(unit_.Write(token_, pipe, buffer, length, timeoutMs));
  }
  int Control(int request, int value, int index, bool out, int length, std::uint8_t* buffer,
              int timeoutMs) override {
    return FromSim(unit_.VendorRequest(token_, request, value, index, out, length, buffer, timeoutMs));
  }
  void ReConnect() override { unit_.ReConnect(token_); }

 private:
  sim::Unit& unit_;
  std::uint64_t token_;
};

}  // namespace

// The base is built before simulator_, so the pointer can still be read here and is moved from
// only afterwards.
SimLinkvane::SimLinkvane(std::shared_ptr<sim::Simulator> simulator,
                         std::filesystem::path lockFolder)
    // Units kept in memory are seen by this process only: no lock files for them.
    : PortLinkvane(simulator->StateFolder() ? std::move(lockFolder) : std::filesystem::path()),
      simulator_(std::move(simulator)) {}

std::vector<std::string> SimLinkvane::AttachedKeys() {
  std::vector<std::string> keys;
  for (sim::Unit* u : simulator_->AttachedUnits()) keys.push_back(simulator_->KeyOf(*u));
  return keys;
}

// Searches the attached units again, as the one behind the key may have gone since it was listed;
// that gives null.
std::unique_ptr<IDevicePort> SimLinkvane::OpenPort(const std::string& key) {
  for (sim::Unit* u : simulator_->AttachedUnits()) {
    if (simulator_->KeyOf(*u) != key) continue;
    auto token = u->Open();
    if (!token) return nullptr;
    return std::make_unique<SimPort>(*u, *token);
  }
  return nullptr;
}

std::string SimLinkvane::BackendProblem() {
  for (int i = 0; i < simulator_->UnitCount(); ++i)
    if (std::string problem = simulator_->GetUnit(i).FileProblem(); !problem.empty())
      return "simulated programmer: " + problem;
  return {};
}

}  // namespace fb::linkvane
