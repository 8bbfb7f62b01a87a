#pragma once
// Simulated programmer units as Vaultdesk's tests use them.

#include <cstdint>
#include <string>

#include "sim/core/unit_state.h"

namespace fb::vault::testing {

// A unit of this model with its unit text, a FLASH part of this ID and a small card (8000
// sectors: 15,872-byte blocks).
sim::UnitConfig VaultUnit(const std::string& model, const std::string& text, std::uint8_t flashId = 0xF9,
                          std::uint32_t cfSectors = 8000);

}  // namespace fb::vault::testing
