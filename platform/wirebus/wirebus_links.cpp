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
  // The same programmers Fusebay finds: a folder this program makes first starts as Fusebay's would.
  // The state folder's own checks come first, as they do for Fusebay.
  auto simulator = linkvane::CreateSimulator(settings, clock, error, refused);
  std::filesystem::path locks;
  if (!simulator || !linkvane::PrepareLocksFor(settings, locks, error)) return {};
  return SimLinkFactory(std::move(simulator), std::move(locks));
}

}  // namespace fb::wirebus
