/*
 * Starts from the named model's configuration and replaces its unit text, FLASH ID and card size,
 * keeping the other settings.
 */
#include "vaultdesk/core/testing/sim_units.h"

namespace fb::vault::testing {

sim::UnitConfig VaultUnit(const std::string& model, const std::string& text, std::uint8_t flashId,
                          std::uint32_t cfSectors) {
  sim::UnitConfig c = sim::UnitConfig::Named(model);
  c.unitText = text;
  c.flashId = flashId;
  c.cfSectors = cfSectors;
  return c;
}

}  // namespace fb::vault::testing
