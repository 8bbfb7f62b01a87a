#pragma once
// The vendor requests the programmer's USB controller serves itself: its CPU control register,
// writes into its RAM (0xA0 by the controller's loader while the CPU is held, 0xA3 by the program
// that runs). Requests nobody serves are accepted and ignored.

#include <cstdint>

#include "sim/core/faults.h"
#include "sim/core/unit_state.h"

namespace fb::sim {

inline constexpr int kCpuControlRegister = 0xE600;

// Bytes moved, or kSimPipeError for a request the controller stalls (an armed fault, a RAM write
// the controller cannot take in its present state, a range past the RAM). changed is set when
// the unit state changed. The EEPROM's request 0xA2 is the storage's (firmware_commands.h).
int ServeControllerRequest(UnitState& state, Faults& faults, int request, int value, bool out,
                           int length, std::uint8_t* buffer, bool& changed);

// Whether an armed VendorFailure fires on this request (counting it down when it does).
bool VendorRequestFails(VendorFailure& failure, int request, int value);

// Whether the controller, re-enumerating now, leaves its boot program: it runs a program for its
// own model, loaded whole (both parts), with the CPU released.
bool RunsOwnProgram(const UnitState& state);

}  // namespace fb::sim
