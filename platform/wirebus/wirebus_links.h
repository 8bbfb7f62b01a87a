#pragma once
// The link factory for CWirebus objects from the Linkvane settings (backend, --sim-state, lock
// folder). The simulator backend makes one simulator that every link of the factory shares, so
// that in-memory units are the same programmers for every object.

#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "platform/linkvane/linkvane_settings.h"
#include "platform/wirebus/wirebus.h"
#include "sim/core/simulator.h"
#include "sim/core/state_file.h"

namespace fb::wirebus {

// Empty, with a message, when the backend cannot start; *refused says what a refused state
// folder refused.
LinkFactory MakeLinkFactory(const linkvane::LinkvaneSettings& settings, IClock& clock,
                            std::string* error, std::optional<sim::StateRefusal>* refused = nullptr);
// Links to the given simulator (tests, and the factory above).
LinkFactory SimLinkFactory(std::shared_ptr<sim::Simulator> simulator,
                           std::filesystem::path lockFolder = {});

}  // namespace fb::wirebus
