#pragma once
// Commands a programmer answers from its own firmware beside the fixed ones: the socket's pin
// levels (0x28) and its own flash (0x2C: erase a sector, read, write).

namespace fb::sim {

class Unit;

void InstallPinLevelCommand(Unit& unit);
void InstallFlashCommands(Unit& unit);
// The offline-storage commands of the Wirebus layer: EEPROM, flash, CF card, unit text.
void InstallStorageCommands(Unit& unit);

}  // namespace fb::sim
