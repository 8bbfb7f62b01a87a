#pragma once
// A storage write as the medium receives it: logged for the tests, and cut short, or torn, when
// the armed power cut (StorageFaults) falls inside it. Every command that writes the EEPROM, the
// flash or the card lands its bytes through here.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/core/exchange.h"
#include "sim/core/traffic_log.h"

namespace fb::sim {

struct Landing {
  // What reaches the medium from the write's first byte: all of it, the part before the cut, or
  // (torn) that part followed by garbage up to the end of the write unit the cut fell in, which
  // may run past the write's own end.
  std::vector<std::uint8_t> bytes;
  bool powerFails = false;
};

// The bytes of a write of data at byteAddress (the card's sectors x 512).
Landing LandWrite(Exchange& ex, StorageArea area, std::uint64_t byteAddress,
                  std::span<const std::uint8_t> data);
// An erase of the flash sector [start, start + size): 0xFF bytes for the part erased, then the
// garbage of a torn erase. The medium takes them as they are (erase the range, then program).
Landing LandErase(Exchange& ex, std::uint32_t start, std::uint32_t size);

}  // namespace fb::sim
