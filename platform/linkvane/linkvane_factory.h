#pragma once
// Start-up's choice of backend.

#include <memory>
#include <string>

#include "fusebay/common/clock.h"
#include "platform/linkvane/linkvane.h"
#include "platform/linkvane/linkvane_settings.h"

namespace fb::linkvane {

// Null, with a message, when the chosen backend cannot start.
std::unique_ptr<ILinkvane> CreateLinkvane(const LinkvaneSettings& settings, IClock& clock,
                                          std::string* error);

}  // namespace fb::linkvane
