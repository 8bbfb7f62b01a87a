#pragma once
// The vendor requests the programmer's USB controller serves itself: its CPU control register,
// writes into its RAM (0xA0 by the controller's loader while the CPU is held, 0xA3 by the program
// that runs) and its boot EEPROM (0xA2). Requests nobody serves are accepted and ignored.

#include <cstdint>

#include "sim/core/faults.h"
#include "sim/core/unit_state.h"

namespace fb::sim {

inline constexpr int kCpuControlRegister = 0xE600;

// Bytes moved, or kSimPipeError for a request the controller stalls (an armed fault, a RAM write
// the controller cannot take in its present state, a range past the RAM or the EEPROM), or
// kSimPowerCut when an armed power cut hit an EEPROM write. changed is set when the unit state
// changed.
int ServeControllerRequest(UnitState& state, Faults& faults, int request, int value, bool out,
                           int length, std::uint8_t* buffer, bool& changed);

// Whether the controller, re-enumerating now, leaves its boot program: it runs a program for its
// own model, loaded whole (both parts), with the CPU released.
bool RunsOwnProgram(const UnitState& state);

}  // namespace fb::sim
