#pragma once
// The programmer's own NOR flash, where its firmware, the pin-test streams and offline projects
// live: programming only clears bits, an erase sets a whole 64 KiB sector back to 0xFF. Kept by
// sectors, so an unused flash costs nothing in memory or in the state file.

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "sim/core/memory_block.h"

namespace fb::sim {

class ProgrammerFlash {
 public:
  static constexpr std::uint32_t kSectorSize = 0x10000;
  static constexpr std::uint32_t kSize = 0x400000;  // 4 MiB

  // The whole range lies inside the flash.
  static bool Contains(std::uint64_t address, std::uint64_t length);
  // The sector that holds address; an address outside the flash changes nothing.
  void EraseSector(std::uint32_t address);
  // Sets length bytes from address back to 0xFF (a part with small sectors, or an erase cut short).
  void EraseRange(std::uint32_t address, std::uint32_t length);
  // NOR programming: each byte ANDs into what is there. Bytes outside the flash are lost.
  void Program(std::uint32_t address, std::span<const std::uint8_t> data);
  // Bytes outside the flash read as 0xFF.
  void Read(std::uint32_t address, std::span<std::uint8_t> out) const;

  const std::map<std::uint32_t, MemoryBlock>& Sectors() const { return sectors_; }
  // A sector as saved; false for one outside the flash or of the wrong size.
  bool RestoreSector(std::uint32_t index, MemoryBlock sector);
  bool operator==(const ProgrammerFlash&) const = default;

 private:
  std::map<std::uint32_t, MemoryBlock> sectors_;
};

struct UnitState;

// The controller EEPROM's part flags: bit 0 the online part at 0x10000, bit 1 the offline part at
// 0x20000 is whole.
inline constexpr std::size_t kPartFlagsAddress = 0x1FE9;

// The programmer runs and reports the firmware parts its controller EEPROM marks valid; a part
// stamped with its length names its version in its header ("Briskcut 3300U CV1.2"), which the
// unit then reports. At power-up, and whenever an update marks a part valid: the versions read
// right after an update are the new ones.
void AdoptFlashedFirmware(UnitState& state);

// The flash lines of a unit state file, and reading them back from the file's keys; the sectors
// go through the block writer and reader.
void SaveProgrammerFlash(const ProgrammerFlash& flash, std::ostream& out, BlockWriter& blocks);
// *why names a sector past the flash.
bool LoadProgrammerFlash(const std::map<std::string, std::string, std::less<>>& keys,
                         ProgrammerFlash& flash, BlockReader& blocks, std::string* why = nullptr);
// The bytes of the sectors the keys name, counted without reading one.
std::uint64_t FlashBlockBytes(const std::map<std::string, std::string, std::less<>>& keys);

}  // namespace fb::sim
