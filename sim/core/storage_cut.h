#pragma once
// A storage write as the medium receives it: logged for the tests, and cut short, or torn, when
// the armed power cut (StorageFaults) falls inside it. Every command that writes the EEPROM, the
// flash or the card lands its bytes through here.

#include <cstdint>
#include <vector>

#include "sim/core/exchange.h"
#include "sim/core/traffic_log.h"

namespace fb::sim {

struct Landing {
  std::size_t kept = 0;  // bytes of the write that reach the medium, from its first byte
  // A torn write's garbage, from where the kept bytes end to the end of the write unit the cut
  // fell in (which may lie past the write's own end).
  std::vector<std::uint8_t> garbage;
  bool powerFails = false;
};

// A write of length bytes at byteAddress (the card's sectors x 512).
Landing LandWrite(Exchange& ex, StorageArea area, std::uint64_t byteAddress, std::size_t length);
// An erase of the flash sector [start, start + size): kept counts the bytes erased; a torn erase
// leaves garbage in the rest.
Landing LandErase(Exchange& ex, std::uint32_t start, std::uint32_t size);

}  // namespace fb::sim
