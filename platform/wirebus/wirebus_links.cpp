#include "platform/wirebus/wirebus_links.h"

#include "platform/linkvane/device_lock.h"
#include "platform/linkvane/linkvane_factory.h"
#include "platform/linkvane/sim_linkvane.h"

namespace fb::wirebus {

LinkFactory SimLinkFactory(std::shared_ptr<sim::Simulator> simulator,
                           std::filesystem::path lockFolder) {
  return [simulator, lockFolder]() -> std::unique_ptr<linkvane::ILinkvane> {
    return std::make_unique<linkvane::SimLinkvane>(simulator, lockFolder);
  };
}

LinkFactory MakeLinkFactory(const linkvane::LinkvaneSettings& settings, IClock& clock,
                            std::string* error, std::optional<sim::StateRefusal>* refused) {
  if (settings.backend == linkvane::Backend::Usb) {
    // One probe shows whether USB can start at all; later links are made the same way.
    if (!linkvane::CreateLinkvane(settings, clock, error)) return {};
    return [settings, &clock]() { return linkvane::CreateLinkvane(settings, clock, nullptr); };
  }
  std::filesystem::path locks;
  if (!settings.simState.empty()) {
    locks = linkvane::LockFolderFor(settings);
    std::string problem = "there is no folder for the programmer locks";
    if (locks.empty() || !linkvane::PrepareLockFolder(locks, &problem)) {
      if (error) *error = problem + "; set LockFolder in Linkvane.ini to a folder of your own";
      return {};
    }
  }
  // The same programmers Fusebay finds: a folder this program makes first starts as Fusebay's would.
  auto simulator = linkvane::CreateSimulator(settings, clock, error, refused);
  if (!simulator) return {};
  return SimLinkFactory(std::move(simulator), std::move(locks));
}

}  // namespace fb::wirebus
