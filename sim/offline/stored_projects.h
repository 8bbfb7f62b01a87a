#pragma once
// The offline projects on a programmer's FLASH or CF card as its firmware finds them: the file
// system Vaultdesk writes (a header with the block map, the slot table and the quantity table),
// each project's chain of blocks, and its image. The firmware reads its own storage directly,
// not through the commands the computer uses for it.

#include <cstdint>
#include <string>
#include <vector>

#include "libs/offline_image/image_format.h"
#include "sim/core/unit_state.h"

namespace fb::sim {

enum class OfflineMedium { Flash, Cf };

struct StoredProject {
  int slot = 0;
  // Runs left; offline::kNoQuantityLimit for none.
  std::uint16_t quantity = offline::kNoQuantityLimit;
  offline::OfflineImage image;
  // Why the image could not be read back; empty when it was.
  std::string damage;
};

// The medium's projects in slot order. False, with *why, when the medium cannot be read: no
// card in the slot, a card of 2 GiB or more, no file system, tables being written, or tables
// that fail Vaultdesk's own checks (sector size, blocks inside the medium, sound chains).
bool ReadStoredProjects(const UnitState& state, OfflineMedium medium, std::vector<StoredProject>& out,
                        std::string* why);
// The project of the name that can be run, else a damaged one of the name (its damage says why it
// cannot), else nullptr.
const StoredProject* FindStoredProject(const std::vector<StoredProject>& projects, const std::string& name);
// The quantity table entry of a slot, as the firmware counts runs down.
void WriteStoredQuantity(UnitState& state, OfflineMedium medium, int slot, std::uint16_t quantity);

}  // namespace fb::sim
