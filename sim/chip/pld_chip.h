#pragma once
// PLD chips (family pld) take fuse rows, not cells: zone 0 is addressed by row index, in frames
// and in bulk transfers alike, and zone 1 holds the one extra row whatever address the host sends
// with it. Every other zone, and every other family, keeps its device addresses.

#include <cstdint>

#include "sim/core/socket_state.h"
#include "sim/descriptor/descriptor.h"

namespace fb::sim {

// The device (cell) address of the zone for the address the host sent; false when a PLD row
// index names no row of zone 0.
bool PldCellAddress(const Descriptor& d, int zone, std::uint32_t address, std::uint32_t& cell);

// Whether the PLD chip in the socket has its security fuse (zone 3's first cell) set.
bool PldSecured(const Descriptor& d, const SocketState& socket);

}  // namespace fb::sim
