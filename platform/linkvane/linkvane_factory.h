#pragma once
// Start-up's choice of backend.

#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "platform/linkvane/linkvane.h"
#include "platform/linkvane/linkvane_settings.h"
#include "sim/core/simulator.h"
#include "sim/core/state_file.h"

namespace fb::linkvane {

// The simulated programmers of the settings: in memory, or in the --sim-state folder. A folder
// made here, whichever program makes it first, starts with the default run's unit, whose socket
// follows the selected chip. Null, with a message, when the folder cannot be used; *refused then
// says what was refused, for a window to word in its own language.
std::shared_ptr<sim::Simulator> CreateSimulator(const LinkvaneSettings& settings, IClock& clock,
                                                std::string* error,
                                                std::optional<sim::StateRefusal>* refused = nullptr);

// The lock folder of the settings' programmers (LockFolderFor), made private when missing; false,
// with a message, when programmers other processes reach would have no private folder for their
// locks. Programmers kept in memory need none (locks is then empty).
bool PrepareLocksFor(const LinkvaneSettings& settings, std::filesystem::path& locks, std::string* error);

// Null, with a message, when the chosen backend cannot start (*refused as above).
std::unique_ptr<ILinkvane> CreateLinkvane(const LinkvaneSettings& settings, IClock& clock,
                                          std::string* error,
                                          std::optional<sim::StateRefusal>* refused = nullptr);

}  // namespace fb::linkvane
