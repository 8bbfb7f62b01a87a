#include "platform/linkvane/linkvane_factory.h"

#include "platform/linkvane/libusb_host.h"
#include "platform/linkvane/sim_linkvane.h"
#include "platform/linkvane/usb_linkvane.h"
#include "sim/chip/chip_engine.h"

namespace fb::linkvane {

std::shared_ptr<sim::Simulator> CreateSimulator(const LinkvaneSettings& settings, IClock& clock,
                                                std::string* error, std::optional<sim::StateRefusal>* refused) {
  // A person on the default run finds a blank chip of the selected type in the socket; a state
  // folder made before keeps the mode it has.
  sim::UnitConfig unit;
  unit.socketMode = sim::SocketMode::Match;
  try {
    return settings.simState.empty()
               ? std::make_shared<sim::Simulator>(clock, std::vector{unit})
               : std::make_shared<sim::Simulator>(clock, settings.simState, std::vector{unit});
  } catch (const std::filesystem::filesystem_error& e) {
    if (error) *error = "simulator state folder: " + std::string(e.what());
    if (const auto* r = dynamic_cast<const sim::StateFolderRefused*>(&e); r && refused) *refused = r->Refusal();
    return nullptr;
  }
}

bool PrepareLocksFor(const LinkvaneSettings& settings, std::filesystem::path& locks, std::string* error) {
  locks = LockFolderFor(settings);
  // Programmers that other processes can reach are each held through a lock file; without a
  // private folder for those, two programs could drive one programmer.
  const bool shared = settings.backend == Backend::Usb || !settings.simState.empty();
  std::string problem;
  if (!shared || (!locks.empty() && PrepareLockFolder(locks, &problem))) return true;
  if (locks.empty()) problem = "there is no folder for the programmer locks (no home folder)";
  if (error) *error = problem + "; set LockFolder in Linkvane.ini to a folder of your own";
  return false;
}

std::unique_ptr<ILinkvane> CreateLinkvane(const LinkvaneSettings& settings, IClock& clock,
                                          std::string* error, std::optional<sim::StateRefusal>* refused) {
  std::filesystem::path locks;
  if (settings.backend == Backend::Simulator) {
    // The state folder's own checks first: a refused folder is said as such, in the user's words.
    std::shared_ptr<sim::Simulator> simulator = CreateSimulator(settings, clock, error, refused);
    if (!simulator || !PrepareLocksFor(settings, locks, error)) return nullptr;
    // The simulated programmers run the algorithms of our own catalogue.
    sim::InstallChipEngines(*simulator);
    return std::make_unique<SimLinkvane>(std::move(simulator), locks);
  }
  if (!PrepareLocksFor(settings, locks, error)) return nullptr;
  auto host = CreateLibusbHost();
  if (!host) {
    if (error) *error = "USB support cannot be started (libusb)";
    return nullptr;
  }
  return std::make_unique<UsbLinkvane>(std::move(host), settings, locks);
}

}  // namespace fb::linkvane
