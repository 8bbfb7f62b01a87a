#pragma once
// The LPC900 algorithm's fixed frames on the simulated chip: flash CRCs, the configuration image
// and the sector, page and chip erases (descriptor README, "LPC900").

#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/chip_engine.h"
#include "sim/core/exchange.h"
#include "sim/descriptor/descriptor.h"

namespace fb::sim {

// The algorithm as it runs for one chip of the family: the chip parameter block the host sends
// gives that chip's sector and page sizes and zone sizes (twelve bytes, six 16-bit little-endian
// numbers: sector, page, zones 0-3; a zone of 0 bytes is absent). They take the place of the
// descriptor's; zone 1 follows zone 0, the other zones keep their first address. False (d left
// as it is) for another family or a block that is not such a geometry or does not fit the
// algorithm's zones.
bool Lpc900ChipGeometry(Descriptor& d, std::span<const std::uint8_t> chipParams);

// True when the chip in the socket is one the family's algorithm d runs under some chip's
// geometry (its ID, and zones that a chip parameter block for d could give).
bool Lpc900ChipFits(const Descriptor& d, const SocketState& chip);

// Frames the family answers whatever the descriptor's op lines say.
bool IsLpc900Frame(std::uint8_t opcode);
FrameReply Lpc900Frame(Exchange& exchange, const Descriptor& d, std::uint8_t opcode,
                       std::span<const std::uint8_t> payload);

// The flash (zone 0 then zone 1) of the chip in the socket, and its 32-byte configuration image.
std::vector<std::uint8_t> Lpc900Flash(const SocketState& socket);
std::vector<std::uint8_t> Lpc900ConfigImage(const SocketState& socket);

// Zone 3 keeps the host buffer's layout (UCFG1, UCFG2, boot vector, status byte, then one
// security byte per sector), while the algorithm's zone-3 reads and programs address the
// configuration image: 0-3 the four bytes, 8-15 the security bytes of sectors 0-7, 24-31 those of
// sectors 8-15. The zone address of a transfer of bytes from an image address; false when the
// transfer leaves the run it starts in. Other families and zones keep their addresses.
bool Lpc900ConfigAddress(const Descriptor& d, int zone, std::uint32_t address, std::uint64_t bytes,
                         std::uint32_t& cell);
// The zone a read reaches: the algorithm's code-flash read also reads the data flash (zone 2) at
// its own addresses. Other families, zones and addresses keep the read's zone.
int Lpc900ReadZone(const Descriptor& d, int zone, std::uint32_t address);

// What a program of zone 3 from a zone address keeps of data: a security byte only its three
// flags (bits 0-2).
std::vector<std::uint8_t> Lpc900KeptConfig(const Descriptor& d, std::uint32_t cell,
                                           std::span<const std::uint8_t> data);

}  // namespace fb::sim
