#pragma once
// Commands a programmer answers from its own firmware beside the fixed ones: the socket's pin
// levels (0x28) and its storage (0x2C programmer flash, 0x2B storage card, with the Wirebus
// layer's undocumented frames); and the storage side of the EEPROM's vendor request.

#include <cstddef>
#include <cstdint>
#include <span>


namespace fb::sim {

class Exchange;
class Unit;

void InstallPinLevelCommand(Unit& unit);
void InstallStorageCommands(Unit& unit);
// The Wirebus layer's unit-text query (a sub-code of 0x27); false when the command is not it.
bool AnswerUnitText(Exchange& ex);
// Vendor request 0xA2 on the controller's boot EEPROM, with the storage faults: bytes moved,
// kSimPipeError (past the EEPROM, an armed read error), or kSimNoDevice when the power failed
// inside the write (what landed is kept, the unit is gone).
int ServeEepromRequest(Exchange& ex, bool out, std::size_t address, std::span<std::uint8_t> buffer);

}  // namespace fb::sim
